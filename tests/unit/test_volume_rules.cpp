// The 0-65535 volume over a mixer line's own range, and the mute switch,
// on a mixer whose lines the test sets up (the real one is tried through
// the sound server in the integration tests).
#include "services/U_VolumeCtrl.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

namespace {

using platform::TMixerLevel;
using platform::TMixerLine;

// The mixer lives in maps: a line reads a level or switch only if the test put one in, and volume
// writes are recorded in order. SetSounding changes only switches already present, so no write can
// create a switch.
class TLinesMixer : public platform::TMixer {
public:
    std::map<TMixerLine, TMixerLevel> levels;
    std::map<TMixerLine, bool> switches;
    // Every value passed to SetVolume, in order. Tests use it to check exactly what reached the
    // line, or that nothing was written at all.
    std::vector<long> written;

    std::optional<TMixerLevel> Volume(TMixerLine line) override
    {
        const auto found = levels.find(line);
        return found == levels.end() ? std::nullopt : std::optional(found->second);
    }
    void SetVolume(TMixerLine line, long value) override
    {
        written.push_back(value);
        // The stored value is what later reads see, so a set followed by a get checks the round
        // trip.
        levels[line].value = value;
    }
    std::optional<bool> Sounding(TMixerLine line) override
    {
        const auto found = switches.find(line);
        return found == switches.end() ? std::nullopt : std::optional(found->second);
    }
    void SetSounding(TMixerLine line, bool on) override
    {
        if (switches.contains(line))
            switches[line] = on;
    }
};

// The level is {min, max, value} in the line's own units, and volume is the expected 0-65535
// reading.
struct ReadCase {
    const char* name;
    TMixerLevel level;
    std::uint16_t volume;
};

class VolumeRead : public testing::TestWithParam<ReadCase> {};

TEST_P(VolumeRead, MapsTheLineOntoTheFullScale)
{
    TLinesMixer mixer;
    mixer.levels[TMixerLine::Master] = GetParam().level;
    // Selector 0 addresses the Master line, as the selector map further down also shows.
    EXPECT_EQ(GetMasterVolume(mixer, 0), GetParam().volume);
}

// 50 of 0..100 is 32767.5, which rounds up to 32768. -3200 is halfway through -6400..0, so it also
// reads 32768. Values past either end clamp, and a range of zero width reads 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeRead,
    testing::Values(ReadCase{"bottom", {0, 100, 0}, 0}, ReadCase{"top", {0, 100, 100}, 65535},
                    ReadCase{"half_rounds", {0, 100, 50}, 32768}, ReadCase{"decibels_below_zero", {-6400, 0, -3200}, 32768},
                    ReadCase{"above_the_top_is_the_top", {0, 65536, 98304}, 65535},
                    ReadCase{"below_the_bottom_is_the_bottom", {10, 20, 5}, 0},
                    ReadCase{"range_without_width_reads_nothing", {7, 7, 7}, 0}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    TMixerLevel level;
    std::uint16_t volume;
    long written;
};

class VolumeWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(VolumeWrite, WritesTheLinesOwnUnitsAndReadsBackWhatWasWritten)
{
    TLinesMixer mixer;
    mixer.levels[TMixerLine::Master] = GetParam().level;
    SetMasterVolume(mixer, 0, GetParam().volume);
    // Each set must write exactly once. The level's starting value of 40 plays no part in what is
    // written.
    ASSERT_EQ(mixer.written, std::vector<long>{GetParam().written});
    // The tolerance is half of one line step in volume units, plus 1. For 0..100 that is
    // 65535/100/2+1, about 328.7.
    EXPECT_NEAR(GetMasterVolume(mixer, 0), GetParam().volume, 65535.0 / (GetParam().level.max - GetParam().level.min) / 2 + 1);
}

// For middle, 32768/65535 of 100 is 50.0008, written as 50. For decibels, 16384/65535 is about a
// quarter of -6400..0, so the write is -6400+1600 = -4800.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeWrite,
    testing::Values(WriteCase{"bottom", {0, 100, 40}, 0, 0}, WriteCase{"top", {0, 100, 40}, 65535, 100},
                    WriteCase{"middle", {0, 100, 40}, 32768, 50}, WriteCase{"decibels", {-6400, 0, 0}, 16384, -4800},
                    WriteCase{"one_to_one", {0, 65535, 0}, 12345, 12345}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// The range is the sound system's to say: any two longs, wider than a long
// can count, or than a double holds to the unit, or narrow but far from 0.
TEST(VolumeLines, AnyRangeMapsOntoTheScaleAndWritesStayInIt)
{
    constexpr long kLeast = std::numeric_limits<long>::min(), kMost = std::numeric_limits<long>::max();
    const struct {
        long min, max;
    } ranges[] = {{kLeast, kMost}, {kLeast, 0}, {-1, kMost}, {0, 0x002F000000010000}, {kMost - 10000000, kMost}};
    // Each range is read at both ends, then written at five volumes: every write must land inside
    // the range and read back within 1. Volume 0 is written first and 65535 last, so those two
    // writes must hit min and max exactly.
    for (const auto& range : ranges) {
        TLinesMixer mixer;
        mixer.levels[TMixerLine::Master] = {range.min, range.max, range.min};
        EXPECT_EQ(GetMasterVolume(mixer, 0), 0) << range.min << " " << range.max;
        mixer.levels[TMixerLine::Master].value = range.max;
        EXPECT_EQ(GetMasterVolume(mixer, 0), 65535) << range.min << " " << range.max;
        for (const std::uint16_t volume : {0, 1, 32768, 65534, 65535}) {
            SetMasterVolume(mixer, 0, volume);
            const long written = mixer.written.back();
            EXPECT_TRUE(written >= range.min && written <= range.max) << range.min << " " << range.max << " " << volume;
            EXPECT_NEAR(GetMasterVolume(mixer, 0), volume, 1) << range.min << " " << range.max;
        }
        EXPECT_EQ(mixer.written.front(), range.min);
        EXPECT_EQ(mixer.written.back(), range.max);
    }
}

TEST(VolumeLines, EachSelectorReachesItsOwnLineAndOthersNone)
{
    // Selectors 0 to 3 name Master, Microphone, Wave and Synthesizer. A line at full volume with
    // its switch off reads 65535 and muted only through its own selector. Every other selector
    // finds nothing there and reads 0, unmuted.
    const std::map<int, TMixerLine> lines = {{0, TMixerLine::Master}, {1, TMixerLine::Microphone},
                                             {2, TMixerLine::Wave}, {3, TMixerLine::Synthesizer}};
    for (const auto& [selector, line] : lines) {
        TLinesMixer mixer;
        mixer.levels[line] = {0, 100, 100};
        mixer.switches[line] = false;
        EXPECT_EQ(GetMasterVolume(mixer, selector), 65535) << selector;
        EXPECT_TRUE(GetMasterMute(mixer, selector)) << selector;
        for (const auto& [other, otherLine] : lines)
            if (other != selector) {
                EXPECT_EQ(GetMasterVolume(mixer, other), 0) << selector << " " << other;
                EXPECT_FALSE(GetMasterMute(mixer, other)) << selector << " " << other;
            }
    }
    TLinesMixer mixer;
    for (const auto& [selector, line] : lines)
        mixer.levels[line] = {0, 100, 100};
    // Selectors outside 0 to 3 read 0 and write nothing, even with every line set up.
    for (int selector : {-1, 4}) {
        EXPECT_EQ(GetMasterVolume(mixer, selector), 0);
        SetMasterVolume(mixer, selector, 100);
    }
    EXPECT_TRUE(mixer.written.empty());
}

TEST(VolumeLines, ALineWithoutVolumeOrSwitchIsLeftAlone)
{
    // On an empty mixer, setting leaves no recorded write, and reading gives 0 and not muted.
    TLinesMixer mixer;
    SetMasterVolume(mixer, 0, 30000);
    SetMasterMute(mixer, 0, true);
    EXPECT_TRUE(mixer.written.empty());
    EXPECT_EQ(GetMasterVolume(mixer, 0), 0);
    EXPECT_FALSE(GetMasterMute(mixer, 0));
}

TEST(VolumeLines, MuteWritesTheSwitchBothWays)
{
    TLinesMixer mixer;
    mixer.switches[TMixerLine::Master] = true;
    // Muting turns the switch off by writing false, and unmuting writes true again.
    SetMasterMute(mixer, 0, true);
    EXPECT_FALSE(mixer.switches[TMixerLine::Master]);
    EXPECT_TRUE(GetMasterMute(mixer, 0));
    SetMasterMute(mixer, 0, false);
    EXPECT_TRUE(mixer.switches[TMixerLine::Master]);
    EXPECT_FALSE(GetMasterMute(mixer, 0));
}

} // namespace
