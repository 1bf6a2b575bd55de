/*
 * Draws lines with an integer error term kept in 16-bit wrapping arithmetic, plotting through
 * whatever PlotProc holds. PlotProc starts null and ResetSceneGlobals nulls it, so a scene must
 * set it before calling DrawLine.
 */
#include "core/lines.h"

#include <cmath>

#include "core/clock.h"
#include "core/int16.h"
#include "core/vga.h"

namespace spindrel {

PlotProcType PlotProc = nullptr;

void PlotSolid(std::int16_t x, std::int16_t y, std::uint8_t colour) { PutPixel(x, y, colour); }

void PlotIncrement(std::int16_t x, std::int16_t y, std::uint8_t /*colour*/) {
  const std::uint8_t p = GetPixel(x, y);
  PutPixel(x, y, static_cast<std::uint8_t>(p + 1));
}

void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour) {
  const std::int16_t sx = x2 >= x1 ? 1 : -1;
  const std::int16_t sy = y2 >= y1 ? 1 : -1;
  const std::int16_t ax = Wrap16(x2 >= x1 ? x2 - x1 : x1 - x2);
  const std::int16_t ay = Wrap16(y2 >= y1 ? y2 - y1 : y1 - y2);
  std::int16_t major, minor, stepX, stepY;
  if (ax >= ay) {
    major = ax;
    minor = ay;
    stepX = sx;
    stepY = 0;
  } else {
    major = ay;
    minor = ax;
    stepX = 0;
    stepY = sy;
  }
  // From (0,0) to (4,2): d starts at 0, straight is 4 and diagonal is -4, and the points plotted
  // are (0,0), (1,1), (2,1) and (3,2).
  std::int16_t d = Wrap16(2 * minor - major);
  const std::int16_t straight = Wrap16(2 * minor);
  const std::int16_t diagonal = Wrap16(2 * minor - 2 * major);
  std::int16_t x = x1;
  std::int16_t y = y1;
  // A line whose ends coincide plots nothing.
  for (std::int16_t n = 0; n < major; ++n) {
    PlotProc(x, y, colour);
    if (d < 0) {
      x = Wrap16(x + stepX);
      y = Wrap16(y + stepY);
      d = Wrap16(d + straight);
    } else {
      x = Wrap16(x + sx);
      y = Wrap16(y + sy);
      d = Wrap16(d + diagonal);
    }
  }
}

std::int16_t IntSqrt(std::uint16_t n) {
  // Costs what the real square root it stands for costs.
  Pc().Count(kRealSqrtOps);
  // The two loops correct any error in the floating-point root.
  int k = static_cast<int>(std::sqrt(static_cast<double>(n)));
  while (k * k > n) --k;
  while ((k + 1) * (k + 1) <= n) ++k;  // now k * k <= n < (k + 1)^2
  // Rounds by comparing n with k*k + k: 7 gives 3 (7 - 4 > 2), and 6 gives 2.
  return static_cast<std::int16_t>(n - k * k > k ? k + 1 : k);
}

}  // namespace spindrel
