/*
 * Develops the lifted plasma on screen through a bouncing 32 x 20 window. LensLoop clears the
 * screen, then alternates MoveLens and DrawLens until a key is waiting. Each visit lowers a screen
 * point by one toward its image value.
 */
#include "scenes/plasma/plasma_lens.h"

#include "core/platform.h"
#include "core/quit.h"
#include "core/vga.h"
#include "scenes/plasma/plasma_image.h"

namespace spindrel {

void DrawLens(std::int16_t x, std::int16_t y) {
  for (int i = 1; i <= 20; ++i) {
    for (int j = 1; j <= 32; ++j) {
      const auto px = static_cast<std::int16_t>(x + j);
      const auto py = static_cast<std::int16_t>(y + i);
      if (PixelOffset(px, py) >= kPlasmaImageSize) continue;  // hidden tail
      std::uint8_t c = GetPixel(px, py);
      // A blank point counts as 127, so its first write is (126 | 128) = 254. A lit point c then
      // becomes c - 1 while the image value is below c, so it settles at the image value.
      if (c == 0) c = 127;
      if (GetImagePixel(px, py) < (c | 128)) PutPixel(px, py, static_cast<std::uint8_t>((c - 1) | 128));
    }
  }
}

void MoveLens(LensCourse& lens) {
  lens.x = static_cast<std::int16_t>(lens.x + lens.dx);
  lens.y = static_cast<std::int16_t>(lens.y + lens.dy);
  // The turn comes only after the step, so the lens steps one past each edge before it heads back.
  if (lens.x > 319) lens.dx = -1;
  if (lens.x < 0) lens.dx = 1;
  if (lens.y > 199) lens.dy = -1;
  if (lens.y < 0) lens.dy = 1;
}

void LensLoop() {
  ClearScreen();
  CheckQuit();
  LensCourse lens;
  do {
    MoveLens(lens);
    DrawLens(lens.x, lens.y);
  } while (!KeyPressed());
}

}  // namespace spindrel
