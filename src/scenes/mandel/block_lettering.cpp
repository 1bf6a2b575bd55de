/*
 * Letters the Mandelbrot title by walking each stroke of mandel::TitleStrokes with StepToward and
 * stamping a block at every point. The shared state works together: ShowMandelTitle sets
 * ShadedMode and EraseSize before each pass, BlockStroke fills CornerValues at a stroke's start,
 * and Stamp and ShadedBlock read them for every block of that stroke. Shading passes overwrite
 * pixels that later strokes may sample.
 */
#include "scenes/mandel/block_lettering.h"

#include <algorithm>

#include "core/int16.h"
#include "core/platform.h"
#include "core/quit.h"
#include "core/vga.h"
#include "scenes/mandel/mandel_title_strokes.h"

namespace spindrel {

bool ShadedMode = true;
std::uint8_t EraseSize = 1;
BlockCorners CornerValues{};

namespace {

// A corner sample: the colour under (x, y), or a random colour 1..15 where
// the screen is black.
double SampleCorner(std::int16_t x, std::int16_t y) {
  std::uint8_t c = GetPixel(x, y);
  if (c == 0) c = static_cast<std::uint8_t>(Random(15) + 1);
  return c;
}

void Stamp(std::int16_t x, std::int16_t y) {
  if (ShadedMode) {
    ShadedBlock(x, y, kTitleBlockSize);
  } else {
    // FillBlock includes y2 but not x2, so the erasing block is EraseSize wide and EraseSize + 1
    // tall. Example: EraseSize 3 clears 3 x 4.
    FillBlock(x, y, Add16(x, EraseSize), Add16(y, EraseSize), 0);
  }
}

}  // namespace

void ShowMandelTitle() {
  ClearScreen();
  ShadedMode = true;
  DrawMandelTitle();
  if (!KeyPressed()) Delay(1000);
  ShadedMode = false;
  // Stamp reads the global EraseSize, so each pass erases with the size this loop has just set.
  for (EraseSize = 1; EraseSize <= 7; ++EraseSize) {
    if (KeyPressed()) break;
    DrawMandelTitle();
  }
  CheckQuit();
  ClearScreen();
}

void DrawMandelTitle() {
  for (const Stroke& s : mandel::TitleStrokes) BlockStroke(s.x1, s.y1, s.x2, s.y2);
}

void BlockStroke(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  std::int16_t x = x1;
  std::int16_t y = y1;
  // Sampled once, before anything of this stroke is drawn.
  CornerValues.topLeft = SampleCorner(x, y);
  CornerValues.topRight = SampleCorner(Add16(x, kTitleBlockSize), y);
  CornerValues.bottomLeft = SampleCorner(x, Add16(y, kTitleBlockSize));
  CornerValues.bottomRight = SampleCorner(Add16(x, kTitleBlockSize), Add16(y, kTitleBlockSize));
  Stamp(x, y);
  while (x != x2 || y != y2) {
    StepToward(x, y, x2, y2);
    // The delay applies only while erasing; shading passes run at full speed.
    if (!ShadedMode) Delay(1);
    Stamp(x, y);
  }
}

void ShadedBlock(std::int16_t x, std::int16_t y, std::int16_t size) {
  // The clamp keeps a sampled colour above 15 from entering the ramp.
  const double topLeft = std::min(CornerValues.topLeft, 15.0);
  const double topRight = std::min(CornerValues.topRight, 15.0);
  const double bottomLeft = std::min(CornerValues.bottomLeft, 15.0);
  const double bottomRight = std::min(CornerValues.bottomRight, 15.0);
  // How far the left and the right edge value fall per row.
  const double leftFall = (topLeft - bottomLeft) / (size + 1);
  const double rightFall = (topRight - bottomRight) / (size + 1);
  for (int r = 0; r <= size; ++r) {
    const double left = topLeft - r * leftFall;
    const double right = topRight - r * rightFall;
    const double fall = (left - right) / (size + 1);
    double v = left;
    for (int c = 0; c <= size + 1; ++c) {
      // Adding 0.5 before truncating rounds the non-negative ramp values to the nearest colour.
      PutPixel(Add16(x, c), Add16(y, r), static_cast<std::uint8_t>(Trunc(v + 0.5)));
      v -= fall;
    }
  }
}

void FillBlock(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x < x2; ++x) PutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), colour);
  }
}

}  // namespace spindrel
