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
      if (c == 0) c = 127;
      if (GetImagePixel(px, py) < (c | 128)) PutPixel(px, py, static_cast<std::uint8_t>((c - 1) | 128));
    }
  }
}

void LensLoop() {
  ClearScreen();
  CheckQuit();
  std::int16_t x = 159;
  std::int16_t y = 99;
  std::int16_t dx = 1;
  std::int16_t dy = 1;
  do {
    x = static_cast<std::int16_t>(x + dx);
    y = static_cast<std::int16_t>(y + dy);
    if (x > 319) dx = -1;
    if (x < 0) dx = 1;
    if (y > 199) dy = -1;
    if (y < 0) dy = 1;
    DrawLens(x, y);
  } while (!KeyPressed());
}

}  // namespace spindrel
