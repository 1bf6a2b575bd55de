// The virtual PC's time base: virtual nanoseconds since program start, the
// display refresh and timer-tick periods, and the costs that turn counted work
// into virtual time.
#pragma once

#include <cstdint>
#include <limits>

namespace spindrel {

using Nanos = std::int64_t;

inline constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
inline constexpr Nanos kNanosPerSecond = 1'000'000'000;
inline constexpr Nanos kNanosPerMilli = 1'000'000;

// VGA mode 13h: 25.175 MHz dot clock, 800 x 449 dots per frame, 70.086 Hz.
inline constexpr Nanos kRefreshPeriod = 14'268'123;
// The retrace flag is up for the first two scan lines (2 x 800 dots).
inline constexpr Nanos kRetraceLength = 63'557;

// A port transfer is bound by the ISA bus, not by the processor: it costs the
// same virtual time at every speed setting. 768 of them (a palette upload)
// take far longer than the retrace flag stays up.
inline constexpr Nanos kPortTransferTime = 1'000;

// Counted work, in operations. One pixel read or write is one operation.
inline constexpr std::uint32_t kPixelOps = 1;
inline constexpr std::uint32_t kKeyTestOps = 10;
inline constexpr std::uint32_t kKeyReadOps = 10;
inline constexpr std::uint32_t kRealSinCosOps = 400;
inline constexpr std::uint32_t kRealSqrtOps = 120;
inline constexpr std::uint32_t kRealConvertOps = 10;  // real to integer, or integer to real
// Arithmetic on reals. The demo's reals are the 6-byte software reals of its
// compiler: with no coprocessor, every operation is a library routine working
// through 16-bit words. An operation of this model is about 33 clock cycles
// of a 486 (a million a second at 33 MHz); such a routine takes about 100
// cycles to add or subtract (align the mantissas, add, normalise), about 130
// to multiply (the partial products of the 40-bit mantissas, a
// normalisation), about 400 to divide (a shift-and-subtract loop) and about
// 60 to compare two reals. Against these, a sine (a range reduction and a
// polynomial: a dozen multiplications and additions, two divisions) is 400
// operations, a square root 120.
inline constexpr std::uint32_t kRealAddOps = 3;  // an addition or a subtraction
inline constexpr std::uint32_t kRealMulOps = 4;
inline constexpr std::uint32_t kRealDivOps = 12;
inline constexpr std::uint32_t kRealCompareOps = 2;

// The machine converts counted work into time and runs due events at least
// this often.
inline constexpr std::uint32_t kSyncEveryOps = 1024;

// Speed presets, operations per virtual second.
inline constexpr std::int64_t kSpeed386 = 400'000;
inline constexpr std::int64_t kSpeed486 = 1'000'000;
inline constexpr std::int64_t kSpeedPentium = 4'000'000;
// "max": a tiny cost per operation, so that virtual time still moves.
inline constexpr std::int64_t kSpeedMax = 1'000'000'000;

}  // namespace spindrel
