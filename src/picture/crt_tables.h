// The tables of the CRT look, in whole numbers, built by the program's own
// arithmetic: only +, -, *, /, square roots and scaling by powers of two
// (crt_math below), which IEEE doubles compute the same everywhere, so that
// the native program and the page build the very same tables.
//
// Light is linear, in 32768ths ("Q15"): 0 black, 32767 full white.
//  - DecodeTable: a level (0..255, a DAC value as 8 bits) to light, sRGB.
//  - EncodeTable: light >> 1 (16384 steps) back to a level, sRGB.
//  - HorizontalTaps: each output column the area of the source points it
//    covers, softened by a Gaussian: up to kMaxTaps weights in 16384ths.
//  - LineSpreads: each source row's scan line(s) as the light they put into
//    the output rows near them, at 65 brightnesses ("knots", light q * 512)
//    and the step to the next knot, so that a kernel interpolates between
//    them (crt_kernel.h).
//  - MaskAmplitudes: the mask's amplitude per column and channel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/crt_look.h"

namespace spindrel::picture {

namespace crt_math {
double Exp(double x);
double Log(double x);  // x > 0
double Pow(double x, double y);
double Erf(double x);  // odd: Erf(-x) == -Erf(x) exactly
// The standard normal distribution's integral from a to b.
double NormalMass(double a, double b);
// The integral of the normal distribution function from -infinity to t.
double NormalCdfIntegral(double t);
double SrgbToLinear(double level);  // both 0..1
double LinearToSrgb(double light);
}  // namespace crt_math

inline constexpr int kLightOne = 32768;
inline constexpr int kLightMax = 32767;
inline constexpr int kEncodeSteps = 16384;
inline constexpr int kKnots = 65;     // light 0, 512, ..., 32768
inline constexpr int kKnotShift = 9;  // light >> 9: the knot below
inline constexpr int kSpanStep = 16;  // spreads padded to whole vectors
inline constexpr int kSpanPad = 16;   // zeros before and after each knot's spread
inline constexpr int kMaxTaps = 6;
inline constexpr int kTapShift = 14;  // horizontal weights add up to 1 << 14

const std::array<std::uint16_t, 256>& DecodeTable();
const std::array<std::uint8_t, kEncodeSteps>& EncodeTable();

struct HorizontalTaps {
  int taps = 0;                       // weights per column (<= kMaxTaps)
  std::vector<int> first;             // per output column: the first source point
  std::vector<std::uint16_t> weight;  // per output column: `taps` weights
};
// Source rows of srcW points shown `dstW` output columns wide; the points
// outside the picture are black.
HorizontalTaps MakeHorizontalTaps(int srcW, int dstW);

struct LineSpreads {
  int span = 0;   // rows of a spread, a multiple of kSpanStep
  int reach = 0;  // rows a spread reaches at most (<= span)
  struct Row {
    int top = 0;    // the first output row its spread reaches (may be < 0)
    int reach = 0;  // rows from `top` its light reaches (<= span)
    int table = 0;  // its table in `levels`
  };
  std::vector<Row> rows;  // per source row
  // Per table and knot, the spread of levels (the light at the knot, Q15)
  // and then of slopes (twice the step to the next knot), each with kSpanPad
  // zeros before and after, so that a vector may read across either end:
  // knot q's levels are at Knots(table) + q * KnotStep(), its slopes
  // stride() further.
  std::vector<std::int16_t> tables;
  int stride() const { return span + 2 * kSpanPad; }
  int KnotStep() const { return 2 * stride(); }
  std::size_t TableSize() const { return static_cast<std::size_t>(kKnots) * KnotStep(); }
  const std::int16_t* Knots(int table) const { return tables.data() + KnotsAt(table) + kSpanPad; }
  int KnotsAt(int table) const { return table * static_cast<int>(TableSize()); }  // from Knots(0)
};
// Source rows of `srcRows` (200: each scanned twice; 400) shown in `outRows`
// output rows by `plan`.
LineSpreads MakeLineSpreads(int srcRows, int outRows, const CrtPlan& plan);

// Per channel (the byte 0, 1, 2 of a 32-bit pixel, whose colours `redFirst`
// says: red in byte 0, else in byte 2) and column, the mask's amplitude in
// 32768ths; all 0 without a mask.
std::array<std::vector<std::int16_t>, 3> MaskAmplitudes(CrtMask mask, int width, bool redFirst);

}  // namespace spindrel::picture
