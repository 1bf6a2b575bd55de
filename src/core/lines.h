// Straight lines through an exchangeable plot procedure, and the rounded
// integer square root the brushes use.
#pragma once

#include <cstdint>

namespace spindrel {

using PlotProcType = void (*)(std::int16_t x, std::int16_t y, std::uint8_t colour);

// The plot procedure DrawLine draws through.
extern PlotProcType PlotProc;

// The pixel := colour (the same operation as PutPixel).
void PlotSolid(std::int16_t x, std::int16_t y, std::uint8_t colour);
// The pixel := (its colour + 1) mod 256; colour is ignored.
void PlotIncrement(std::int16_t x, std::int16_t y, std::uint8_t colour);

// Plots max(|x2 - x1|, |y2 - y1|) points from (x1, y1) toward (x2, y2); the
// end point itself is never plotted.
void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour);

// The integer nearest to the square root of n (0..256).
std::int16_t IntSqrt(std::uint16_t n);

}  // namespace spindrel
