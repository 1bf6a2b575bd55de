// The plasma scene's title, painted with blocks cut out of PlasmaImage, and
// its outline.
#pragma once

#include <cstdint>

namespace spindrel {

// Copies the 9 x 9 block of PlasmaImage at (x..x+8, y..y+8) to the screen,
// row by row.
void RevealBlock(std::int16_t x, std::int16_t y);
// Walks from (x1, y1) to (x2, y2), x and y each one step toward the end, with
// a block at every walk point, both ends included. No quit check, no wait.
void RevealStroke(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// The whole title, stroke by stroke.
void DrawPlasmaTitle();

// PutPixel(x, y, colour) only where the screen shows 0.
void PlotIfBackground(std::int16_t x, std::int16_t y, std::uint8_t colour);
// One scan of the screen, row by row from the top-left: every lit point puts
// colour 255 on a background point left of it and above it. The new points
// lie behind the scan, so the outline is one point wide.
void OutlinePass();

}  // namespace spindrel
