#pragma once
// The key of the scrambled text fields. Both programs and the operator tool use this one
// table; files written with another key decode to garbage.

#include <array>
#include <cstdint>

inline constexpr std::array<std::uint8_t, 8> kScrambleKey = {0x5A, 0x4F, 0x52, 0x71, 0x76, 0x2E, 0x1D, 0xC3};

// The key in use: kScrambleKey, unless the environment variable ZOR_SCRAMBLE_KEY holds 16 hex
// digits (an installation branded with its own key). The variable is read once, on first use.
const std::array<std::uint8_t, 8> &ScrambleKey();
