// Glowing balls orbiting a drifting centre, and the start-up set-up of the
// glow ramps and the ball table.
#pragma once

namespace spindrel {

void InitGlowPaletteAndBalls();
void OrbitScene();

}  // namespace spindrel
