/*
 * Paints the title by copying 9 x 9 blocks of PlasmaImage to the screen along each stroke of
 * kTitleStrokes. OutlinePass later rings the lit title with colour 255. StepOne moves x and y
 * separately, so a walk runs diagonally until one coordinate arrives and then runs straight.
 */
#include "scenes/plasma/plasma_title.h"

#include "core/vga.h"
#include "scenes/plasma/plasma_image.h"
#include "scenes/plasma/title_strokes.h"

namespace spindrel {
namespace {

void StepOne(std::int16_t& v, std::int16_t target) {
  if (v > target) {
    --v;
  } else if (v < target) {
    ++v;
  }
}

}  // namespace

void RevealBlock(std::int16_t x, std::int16_t y) {
  for (int by = y; by <= y + 8; ++by) {
    for (int bx = x; bx <= x + 8; ++bx) {
      const auto px = static_cast<std::int16_t>(bx);
      const auto py = static_cast<std::int16_t>(by);
      PutPixel(px, py, GetImagePixel(px, py));
    }
  }
}

void RevealStroke(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  std::int16_t x = x1;
  std::int16_t y = y1;
  RevealBlock(x, y);
  // The walk stops only when both coordinates match the end. For example, (0, 0) to (3, 1) puts
  // blocks at (0,0), (1,1), (2,1) and (3,1).
  while (x != x2 || y != y2) {
    StepOne(x, x2);
    StepOne(y, y2);
    RevealBlock(x, y);
  }
}

void DrawPlasmaTitle() {
  for (const Stroke& s : plasma::kTitleStrokes) RevealStroke(s.x1, s.y1, s.x2, s.y2);
}

void PlotIfBackground(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  if (GetPixel(x, y) == 0) PutPixel(x, y, colour);
}

void OutlinePass() {
  for (std::int16_t y = 0; y <= 199; ++y) {
    for (std::int16_t x = 0; x <= 319; ++x) {
      // Every non-zero screen point counts as lit, the title's colours and earlier outline points
      // alike.
      if (GetPixel(x, y) != 0) {
        PlotIfBackground(static_cast<std::int16_t>(x - 1), y, 255);
        PlotIfBackground(x, static_cast<std::int16_t>(y - 1), 255);
      }
    }
  }
}

}  // namespace spindrel
