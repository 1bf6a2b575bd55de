// The orbiting balls: their model points, the turn and projection onto the
// screen, and the trail of the last ten projected frames.
#pragma once

#include <array>
#include <cstdint>

namespace spindrel {

struct BallPoint {
  std::int16_t x, y, z;
};

struct ScreenPoint {
  std::int16_t x, y;
  friend constexpr bool operator==(ScreenPoint, ScreenPoint) = default;
};

inline constexpr int kBallSlots = 5;      // balls in the table
inline constexpr int kTrailFrames = 10;   // frames the trail remembers
inline constexpr int kTrailEntries = 10;  // places per frame; only 1..5 are used

// Ball 1..5 at index 0..4. Balls 1 to 4 lie on a circle of radius 20 in the
// x-z plane, a quarter turn apart; ball 5 on the y axis.
inline constexpr std::array<BallPoint, kBallSlots> kBallModel = {{
    {-20, 0, 0},
    {0, 0, 20},
    {20, 0, 0},
    {0, 0, -20},
    {0, 20, 0},
}};

using TrailFrame = std::array<ScreenPoint, kTrailEntries>;

// Number of orbiting balls, 1..5, set by the sequencer before each orbit scene.
extern std::int16_t BallCount;

// Written once at start-up from kBallModel.
extern std::array<BallPoint, kBallSlots> BallTable;
// The screen positions of the last projection, ball 1..5 at index 0..4.
extern std::array<ScreenPoint, kBallSlots> BallScreen;
// Trail[0] is the newest frame, Trail[9] the oldest; entry i belongs to ball
// i + 1. (0, 0) marks an empty place. Cleared only at start-up, so the second
// orbit scene begins with the first one's last ten frames.
extern std::array<TrailFrame, kTrailFrames> Trail;

// Puts the orbit scene's state back to its start values: no balls, empty
// tables (InitGlowPaletteAndBalls then fills the ball table).
void ResetOrbitGlobals();

// deg * pi first, then the quotient by 180.
double DegToRad(double deg);

// Turns the first BallCount model points by a about the vertical axis, by c in
// the screen plane and tilts them by b about the horizontal screen axis;
// projects them orthographically, scaled and moved to (cx, cy), into
// BallScreen; then ages the trail by one frame and puts the new positions into
// its newest frame.
void ProjectBalls(double a, double b, double c, std::int16_t cx, std::int16_t cy, std::int16_t scale);

}  // namespace spindrel
