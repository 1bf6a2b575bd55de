#include "scenes/orbit/balls.h"

#include <numbers>

#include "core/int16.h"
#include "core/platform.h"

namespace spindrel {

std::array<BallPoint, kBallSlots> BallTable{};
std::array<ScreenPoint, kBallSlots> BallScreen{};
std::array<TrailFrame, kTrailFrames> Trail{};
std::int16_t BallCount = 0;

void ResetOrbitGlobals() {
  BallCount = 0;
  BallTable = {};
  BallScreen = {};
  Trail = {};
}

double DegToRad(double deg) { return (deg * std::numbers::pi) / 180.0; }

void ProjectBalls(double a, double b, double c, std::int16_t cx, std::int16_t cy, std::int16_t scale) {
  const double ca = RealCos(a);
  const double sa = RealSin(a);
  const double cb = RealCos(b);
  const double sb = RealSin(b);
  const double cc = RealCos(c);
  const double sc = RealSin(c);

  for (int i = 0; i < BallCount; ++i) {
    const double x = BallTable[i].x;
    const double y = BallTable[i].y;
    const double z = BallTable[i].z;
    const double u = x * ca - z * sa;  // about the vertical axis
    const double w = x * sa + z * ca;
    const double v = u * cc + y * sc;  // in the screen plane
    const double t = y * cc - u * sc;
    const double h = w * sb + t * cb;  // tilted about the horizontal axis
    BallScreen[i] = {Round16(scale * v + cx), Round16(scale * h + cy)};
  }

  // Oldest first, so that no frame is overwritten before it has been copied.
  for (int k = kTrailFrames - 1; k >= 1; --k) Trail[k] = Trail[k - 1];
  for (int i = 0; i < BallCount; ++i) Trail[0][i] = BallScreen[i];
}

}  // namespace spindrel
