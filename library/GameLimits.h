#pragma once
// How much a game may take in the games folder: what a game is copied or
// fetched with stops at these.
#include <cstdint>

struct TGameLimits {
    static constexpr std::int64_t kMegabyte = 1024 * 1024;

    // Bytes of any one file of a game.
    std::int64_t fileBytes = 256 * kMegabyte;
    // Bytes of all of a game's files together.
    std::int64_t gameBytes = 1024 * kMegabyte;
    // Files of a game, its movie among them.
    int files = 2000;
};
