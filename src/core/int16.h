// Sixteen-bit arithmetic as the original program's registers do it: every
// result is taken modulo 2^16 and read back as a signed 16-bit number, so
// 32767 + 1 is -32768 and 70000 is 4464.
#pragma once

#include <cstdint>

#include "core/platform.h"

namespace spindrel {

// v modulo 2^16, as a signed 16-bit number.
constexpr std::int16_t Wrap16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// a + b, wrapped to 16 bits.
constexpr std::int16_t Add16(std::int16_t a, std::int32_t b) { return Wrap16(a + b); }

// r rounded to the nearest integer (halves away from zero) and wrapped to 16
// bits; a value beyond 32 bits ends the program with run-time error 207.
inline std::int16_t Round16(double r, CallSite loc = CallSite::Current()) { return Wrap16(Round(r, loc)); }

}  // namespace spindrel
