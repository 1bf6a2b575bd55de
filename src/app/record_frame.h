// The frame size of recordings, and the display (mode 13h's 320 x 200 or the
// text page's 720 x 400) scaled into it.
//
// Both modes filled the same 4:3 screen on a CRT, and both share one frame
// size in a recording, so that a mode switch is just a new picture:
//  - 640 x 400 with pixels 5 wide for 6 high (4:3 when shown with that
//    aspect): mode 13h doubles exactly, and the text page keeps every dot of
//    its 8-dot glyphs, losing only the ninth column of each cell. PNG
//    pictures carry the aspect in pHYs, videos as their sample aspect ratio.
//  - 640 x 480 with square pixels, for GIF, whose viewers ignore any aspect:
//    the 640 x 400 picture with every fifth row shown twice.
#pragma once

#include "app/png_writer.h"

namespace spindrel::app {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeightWide = 400;    // 5:6 pixels
inline constexpr int kFrameHeightSquare = 480;  // square pixels

// Nearest-neighbour scaling: frame point (x, y) shows display point
// (x * w / width, y * h / height), rounded down. The palette is kept.
// `frame` is resized as needed (reusing its storage).
void ScaleToFrame(const IndexedImage& display, int width, int height, IndexedImage& frame);

// Same size, same palette, same pixels.
bool SamePicture(const IndexedImage& a, const IndexedImage& b);

}  // namespace spindrel::app
