// Any mixer line the sound system may report (any range and value, no
// volume or no switch) and any arguments: the volume read is on the full
// 0-65535 scale, the bottom and top of the line its ends; a volume written
// stays in the line's range and reads back as written, to the line's
// resolution; the mute switch reads back as written; a selector other than
// 0-3 reaches no line.
#include "FuzzInput.h"
#include "services/U_VolumeCtrl.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using platform::TMixerLevel;
using platform::TMixerLine;

class TOneLineMixer : public platform::TMixer {
public:
    TMixerLine line = TMixerLine::Master;
    std::optional<TMixerLevel> level;
    std::optional<bool> sounding;
    std::vector<long> written;
    int reached = 0; // calls for any other line

    std::optional<TMixerLevel> Volume(TMixerLine asked) override
    {
        reached += asked != line;
        return asked == line ? level : std::nullopt;
    }
    void SetVolume(TMixerLine asked, long value) override
    {
        reached += asked != line;
        written.push_back(value);
        if (asked == line && level)
            level->value = value;
    }
    std::optional<bool> Sounding(TMixerLine asked) override
    {
        reached += asked != line;
        return asked == line ? sounding : std::nullopt;
    }
    void SetSounding(TMixerLine asked, bool on) override
    {
        reached += asked != line;
        if (asked == line && sounding)
            sounding = on;
    }
};

template <typename T>
T Take(const std::uint8_t*& data, std::size_t& size)
{
    T value{};
    const std::size_t n = std::min(size, sizeof value);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

// The volume a line's value stands for, figured in wide integers.
double ExactVolume(const TMixerLevel& level)
{
    const __int128 value = std::clamp(level.value, level.min, level.max);
    return double(value - level.min) * 65535.0 / double(__int128(level.max) - level.min);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TOneLineMixer mixer;
    TMixerLevel level;
    level.min = Take<long>(data, size);
    level.max = Take<long>(data, size);
    level.value = Take<long>(data, size);
    const int selector = Take<std::int8_t>(data, size);
    const std::uint16_t volume = Take<std::uint16_t>(data, size);
    const std::uint8_t flags = Take<std::uint8_t>(data, size);
    if (flags & 1)
        mixer.level = level;
    if (flags & 2)
        mixer.sounding = (flags & 4) != 0;
    const bool mute = (flags & 8) != 0;
    const bool lineOfSelector = selector >= 0 && selector <= 3;
    if (lineOfSelector)
        mixer.line = TMixerLine(selector);
    const bool hasVolume = lineOfSelector && mixer.level && level.max > level.min;

    const std::uint16_t read = GetMasterVolume(mixer, selector);
    if (!hasVolume) {
        CHECK(read == 0);
    } else {
        CHECK(std::abs(read - ExactVolume(level)) <= 1.0);
        if (level.value <= level.min)
            CHECK(read == 0);
        if (level.value >= level.max)
            CHECK(read == 65535);
    }

    SetMasterVolume(mixer, selector, volume);
    if (!hasVolume) {
        CHECK(mixer.written.empty());
    } else {
        CHECK(mixer.written.size() == 1);
        const long value = mixer.written.front();
        CHECK(value >= level.min && value <= level.max);
        if (volume == 0)
            CHECK(value == level.min);
        if (volume == 65535)
            CHECK(value == level.max);
        const double resolution = 65535.0 / double(__int128(level.max) - level.min);
        CHECK(std::abs(GetMasterVolume(mixer, selector) - double(volume)) <= resolution / 2 + 1);
    }

    const bool hadSwitch = mixer.sounding.has_value();
    CHECK(GetMasterMute(mixer, selector) == (lineOfSelector && hadSwitch && !*mixer.sounding));
    SetMasterMute(mixer, selector, mute);
    CHECK(GetMasterMute(mixer, selector) == (lineOfSelector && hadSwitch && mute));
    CHECK(mixer.reached == 0);
    return 0;
}
