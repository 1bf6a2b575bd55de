// Shaded-block lettering: the Mandelbrot title walked with an 8 x 7 block
// whose colours ramp between four corner values sampled from the screen at
// each stroke's start, then eaten away by growing black blocks.
#pragma once

#include <cstdint>

namespace spindrel {

// The corner values of the current stroke, sampled at its start point.
struct BlockCorners {
  double topLeft, topRight, bottomLeft, bottomRight;
};

// Title-sequence state.
extern bool ShadedMode;            // true: stamp ShadedBlock; false: erase with FillBlock
extern std::uint8_t EraseSize;     // 1..7: the erasing block's size
extern BlockCorners CornerValues;  // read by every ShadedBlock of a stroke

// The block size of the title brush; the corners lie this far right and down.
inline constexpr std::int16_t kTitleBlockSize = 6;

// Clears the screen, letters the title, pauses, erases it in up to seven
// passes (a waiting key skips the pause and the remaining passes), runs the
// quit check and clears the screen.
void ShowMandelTitle();
// One pass over all the title's strokes, in table order.
void DrawMandelTitle();
// Samples the corners at the start point, then stamps a block at every point
// of the walk from (x1, y1) to (x2, y2).
void BlockStroke(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// The shaded block with its top-left pixel at (x, y): size + 2 columns by
// size + 1 rows, colours ramped from CornerValues.
void ShadedBlock(std::int16_t x, std::int16_t y, std::int16_t size);
// Rows y1..y2 (both included) of columns x1..x2 - 1 set to colour.
void FillBlock(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour);

}  // namespace spindrel
