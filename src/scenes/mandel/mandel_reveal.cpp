/*
 * Reveals the Mandelbrot image with a window that bounces over the screen. Until kRevealTurnFrame,
 * the shared RevealStep is 1 and each pass raises the pixels under the window by one toward the
 * image's counts. After that, it is -1 and passes lower them toward black. RevealLoop calls
 * MoveRevealWindow and then DrawRevealWindow each frame until a key is waiting or the last frame
 * is reached.
 */
#include "scenes/mandel/mandel_reveal.h"

#include "core/int16.h"
#include "core/platform.h"
#include "core/quit.h"
#include "core/vga.h"

namespace spindrel {

std::int16_t RevealStep = 1;

RevealWindow StartRevealWindow() {
  RevealStep = 1;
  return RevealWindow{0, 159, 99, -12, -1};
}

void MoveRevealWindow(RevealWindow& w) {
  w.x = Add16(w.x, w.vx);
  w.y = Add16(w.y, w.vy);
  w.frame = Add16(w.frame, 1);
  // At the turn, the window restarts at the top-left corner, moving slowly across and fast down.
  if (w.frame == kRevealTurnFrame) {
    RevealStep = -1;
    w.x = 0;
    w.y = 0;
    w.vx = 1;
    w.vy = 10;
  }
  // After the move: the window is drawn once past an edge before it turns.
  const std::int16_t speedX = w.frame < kRevealTurnFrame ? 12 : 1;
  const std::int16_t speedY = w.frame < kRevealTurnFrame ? 1 : 10;
  if (w.x > 319) w.vx = static_cast<std::int16_t>(-speedX);
  if (w.x < 0) w.vx = speedX;
  if (w.y > 199) w.vy = static_cast<std::int16_t>(-speedY);
  if (w.y < 0) w.vy = speedY;
}

void DrawRevealWindow(const MandelPicture& image, std::int16_t x, std::int16_t y) {
  // Both loops start at 1, so the window covers x + 1..x + kRevealWidth and y + 1..y +
  // kRevealHeight.
  for (int i = 1; i <= kRevealHeight; ++i) {
    for (int j = 1; j <= kRevealWidth; ++j) {
      const std::int16_t px = Add16(x, j);
      const std::int16_t py = Add16(y, i);
      const std::uint8_t c = GetPixel(px, py);
      if (RevealStep > 0) {
        const std::uint16_t offset = PixelOffset(px, py);
        // Offsets past the 64000-byte image are skipped; the 16-bit offset keeps any wrapped
        // position within this test.
        if (offset >= kMandelImageBytes) continue;
        CountOps(1);
        // Each pass raises a pixel by one until it equals the image's count. Example: a count of 5
        // needs five passes over that pixel.
        if (image[offset] > c) PutPixel(px, py, static_cast<std::uint8_t>(c + 1));
      } else if (c > 0) {
        PutPixel(px, py, static_cast<std::uint8_t>(c - 1));
      }
    }
  }
}

std::int16_t RevealLoop(const MandelPicture& image) {
  ClearScreen();
  CheckQuit();  // a key pressed since the title's quit check
  RevealWindow w = StartRevealWindow();
  for (;;) {
    MoveRevealWindow(w);
    DrawRevealWindow(image, w.x, w.y);
    if (KeyPressed()) break;  // left waiting for whatever reads the keyboard next
    if (w.frame == kRevealLastFrame) break;
  }
  return w.frame;
}

}  // namespace spindrel
