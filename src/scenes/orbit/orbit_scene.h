// Glowing balls orbiting a drifting centre, and the start-up set-up of the
// glow ramps and the ball table.
#pragma once

#include <cstdint>

namespace spindrel {

// Writes the ball table, the fourteen glow ramps into MasterPalette 1..140
// (uploaded), and clears the trail.
void InitGlowPaletteAndBalls();

// The scene's own state, set afresh at every run.
struct OrbitState {
  std::int16_t angle;   // whole degrees, 0..350 in steps of 10
  std::int16_t cx, cy;  // the drifting centre
  std::int16_t dx, dy;  // its velocity, each +1 or -1
};

// Angle 0, centre (159, 99), moving down and to the right.
OrbitState StartOrbit();

// One frame: move and bounce the centre, project the balls (ageing the
// trail), stamp the new positions, erase the ones of nine frames before, and
// advance the angle by 10 degrees.
void OrbitFrame(OrbitState& s);

// Frames until a key is waiting, tested before every frame; the key is left
// for the caller.
void OrbitScene();

}  // namespace spindrel
