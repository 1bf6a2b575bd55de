// The lens: a 32 x 20 window bouncing over the screen that develops the plasma
// where it passes, each visit lowering a point's colour by one from 254 down
// to its image value (PlasmaImage holds 128..254 by then).
#pragma once

#include <cstdint>

namespace spindrel {

// One frame of the lens over columns x+1..x+32 and rows y+1..y+20, addressed
// like the frame buffer (offset (px + 320 * py) mod 65536). Points in the
// frame buffer's hidden tail (offsets 64000..65535) have no image byte and
// are skipped.
void DrawLens(std::int16_t x, std::int16_t y);

// Clears the screen, runs the quit check, then draws lens frames without a
// pause until a key is waiting (the key is left waiting).
// The lens's course: from (159, 99) diagonally, turning once it has stepped
// past an edge (so x runs over -1..320 and y over -1..200).
struct LensCourse {
  std::int16_t x = 159, y = 99, dx = 1, dy = 1;
};
// Moves the lens one step and turns it at the edges.
void MoveLens(LensCourse& lens);

void LensLoop();

}  // namespace spindrel
