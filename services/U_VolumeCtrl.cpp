#include "U_VolumeCtrl.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

std::optional<platform::TMixerLine> LineOf(int selector)
{
    switch (selector) {
    case 0: return platform::TMixerLine::Master;
    case 1: return platform::TMixerLine::Microphone;
    case 2: return platform::TMixerLine::Wave;
    case 3: return platform::TMixerLine::Synthesizer;
    default: return std::nullopt;
    }
}

// How far value lies above a line's bottom, exactly: the distance between
// any two longs, which a long may not hold, fits an unsigned one.
std::uint64_t Above(long bottom, long value) { return std::uint64_t(value) - std::uint64_t(bottom); }

} // namespace

std::uint16_t GetMasterVolume(platform::TMixer& mixer, int selector)
{
    const auto line = LineOf(selector);
    const auto level = line ? mixer.Volume(*line) : std::nullopt;
    if (!level || level->max <= level->min)
        return 0;
    // A sound server may hold a line above its normal volume, past max.
    const long value = std::clamp(level->value, level->min, level->max);
    return static_cast<std::uint16_t>(
        std::lround(double(Above(level->min, value)) * 65535.0 / double(Above(level->min, level->max))));
}

void SetMasterVolume(platform::TMixer& mixer, int selector, std::uint16_t value)
{
    const auto line = LineOf(selector);
    const auto level = line ? mixer.Volume(*line) : std::nullopt;
    if (!level || level->max <= level->min)
        return;
    // The top exactly, and nothing past it that rounding could give.
    const std::uint64_t width = Above(level->min, level->max);
    const double step = std::round(double(value) * double(width) / 65535.0);
    const std::uint64_t above = value == 65535 || step >= double(width) ? width : std::uint64_t(step);
    mixer.SetVolume(*line, long(std::uint64_t(level->min) + above));
}

bool GetMasterMute(platform::TMixer& mixer, int selector)
{
    const auto line = LineOf(selector);
    const auto sounding = line ? mixer.Sounding(*line) : std::nullopt;
    return sounding && !*sounding;
}

void SetMasterMute(platform::TMixer& mixer, int selector, bool muted)
{
    if (const auto line = LineOf(selector))
        mixer.SetSounding(*line, !muted);
}

std::uint16_t GetMasterVolume(int selector, const TMixerTarget& target)
{
    return GetMasterVolume(*platform::OpenMixer(target.device), selector);
}

void SetMasterVolume(int selector, std::uint16_t value, const TMixerTarget& target)
{
    SetMasterVolume(*platform::OpenMixer(target.device), selector, value);
}

bool GetMasterMute(int selector, const TMixerTarget& target)
{
    return GetMasterMute(*platform::OpenMixer(target.device), selector);
}

void SetMasterMute(int selector, bool muted, const TMixerTarget& target)
{
    SetMasterMute(*platform::OpenMixer(target.device), selector, muted);
}
