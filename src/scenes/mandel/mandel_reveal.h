// The reveal: a 32 x 20 window sweeps the black screen and raises every
// point under it one colour step toward the Mandelbrot image; from frame 2500
// on it changes course and lowers every point one step toward black.
#pragma once

#include <cstdint>

#include "scenes/mandel/mandel_image.h"

namespace spindrel {

// +1 while the picture builds up, -1 while it fades.
extern std::int16_t RevealStep;

inline constexpr std::int16_t kRevealTurnFrame = 2500;  // the first fade frame
inline constexpr std::int16_t kRevealLastFrame = 5000;
inline constexpr std::int16_t kRevealWidth = 32;
inline constexpr std::int16_t kRevealHeight = 20;

// The window's motion: it covers columns x + 1..x + 32 and rows y + 1..y + 20.
struct RevealWindow {
  std::int16_t frame;
  std::int16_t x, y;
  std::int16_t vx, vy;
};

// Frame 0: at (159, 99), moving (-12, -1), building up.
RevealWindow StartRevealWindow();
// One frame's move: the step, the turn at frame 2500, then the bounces.
void MoveRevealWindow(RevealWindow& w);

// One visit of the window at (x, y), with the current RevealStep. Points are
// addressed by their frame-buffer offset (x + 320 * y) mod 65536 on the screen
// and in the image alike; the image has no hidden tail, so the build-up leaves
// offsets 64000 and beyond alone.
void DrawRevealWindow(const MandelPicture& image, std::int16_t x, std::int16_t y);

// Clears the screen, runs the quit check, then draws frames until a key is
// waiting (it is not read) or frame 5000 is drawn. Returns the number of
// frames drawn.
std::int16_t RevealLoop(const MandelPicture& image);

}  // namespace spindrel
