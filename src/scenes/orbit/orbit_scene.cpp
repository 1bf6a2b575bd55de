/*
 * Animates glowing balls around a drifting centre. OrbitScene repeats OrbitFrame, which moves the
 * centre, calls ProjectBalls to age Trail, glows the newest trail frame, and clears the oldest.
 */
#include "scenes/orbit/orbit_scene.h"

#include "core/int16.h"
#include "core/platform.h"
#include "scenes/orbit/balls.h"
#include "scenes/shared/glow_brush.h"

namespace spindrel {

namespace {

constexpr std::int16_t kBallRadius = 8;
constexpr std::int16_t kScale = 2;

}  // namespace

OrbitState StartOrbit() { return OrbitState{0, 159, 99, 1, 1}; }

void OrbitFrame(OrbitState& s) {
  s.cx = Add16(s.cx, s.dx);
  s.cy = Add16(s.cy, s.dy);
  // Velocity flips only after a bound is passed, so cx runs 49..270 and cy 49..150.
  if (s.dx == 1 && s.cx > 269) s.dx = -1;
  if (s.dx == -1 && s.cx < 50) s.dx = 1;
  if (s.dy == 1 && s.cy > 149) s.dy = -1;
  if (s.dy == -1 && s.cy < 50) s.dy = 1;

  const double rad = DegToRad(s.angle);
  ProjectBalls(rad, rad, 0.0, s.cx, s.cy, kScale);

  for (int i = 0; i < BallCount; ++i) GlowDisc(Trail[0][i].x, Trail[0][i].y, kBallRadius, 1);
  for (int i = 0; i < BallCount; ++i) {
    const ScreenPoint old = Trail[kTrailFrames - 1][i];
    // A (0, 0) entry is an empty trail place, so no disc is cleared there.
    if (old != ScreenPoint{0, 0}) GlowDisc(old.x, old.y, kBallRadius, 0);
  }

  s.angle = Add16(s.angle, 10);
  // Steps of 10 from 0 always hit 360 exactly.
  if (s.angle == 360) s.angle = 0;
}

void OrbitScene() {
  OrbitState s = StartOrbit();
  while (!KeyPressed()) OrbitFrame(s);
}

}  // namespace spindrel
