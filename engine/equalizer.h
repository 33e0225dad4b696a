#pragma once

// The three equaliser bands every main stream gets, and the booster's gains.

#include <array>
#include <cstdint>

namespace tonvista {

// 125 Hz, 1 kHz and 12 kHz, each 18 semitones wide.
inline constexpr std::array<float, 3> EqualizerCenters{125.0f, 1000.0f, 12000.0f};
inline constexpr float EqualizerBandwidth = 18.0f;

// The booster's gains in dB for the three bands.
inline constexpr std::array<std::int16_t, 3> BoosterGains{4, -2, 8};

// Volume from a knob value in percent (0..99 -> 0..0.99).
[[nodiscard]] constexpr float knobToVolume(int knobValue) noexcept
{
    return static_cast<float>(knobValue) / 100.0f;
}

} // namespace tonvista
