#pragma once
// How much a game may take in the games folder, and how long its pages have
// to answer: what a game is copied or fetched with stops at these.
#include <cstdint>

struct TGameLimits {
    static constexpr std::int64_t kMegabyte = 1024 * 1024;

    // Bytes of any one file of a game.
    std::int64_t fileBytes = 256 * kMegabyte;
    // Bytes of all of a game's files together.
    std::int64_t gameBytes = 1024 * kMegabyte;
    // Files of a game, its movie among them.
    int files = 2000;
    // Milliseconds a game's page has to answer what it is asked (its title,
    // what its movie saved) before the library gives up on it: a page busy
    // in its own script, or on a busy computer, can take seconds.
    int pageAnswerMs = 10000;
    // Milliseconds the page that reads or writes a local game's saves has
    // to load, and then to answer: it starts a page process of its own.
    int savesPageMs = 15000;
};
