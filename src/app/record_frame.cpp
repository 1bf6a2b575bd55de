/*
 * Nearest-neighbour scaling of the display into a recording frame, and an exact comparison of two
 * pictures by size, palette and pixels.
 */
#include "app/record_frame.h"

#include <cstring>
#include <vector>

namespace spindrel::app {

void ScaleToFrame(const IndexedImage& display, int width, int height, IndexedImage& frame) {
  frame.width = width;
  frame.height = height;
  frame.palette = display.palette;
  frame.pixels.resize(static_cast<std::size_t>(width) * height);
  // Only an 8:5 frame such as 640 x 400 (640 × 5 = 400 × 8) gets the 6:5 physical ratio; 640 x 480
  // is tagged square.
  if (width * 5 == height * 8) {
    frame.physX = 6;  // 5:6 pixels on a 4:3 screen
    frame.physY = 5;
  } else {
    frame.physX = 1;
    frame.physY = 1;
  }
  const int sw = display.width;
  const int sh = display.height;
  std::vector<int> columns(width);
  for (int x = 0; x < width; ++x) columns[x] = x * sw / width;
  int lastSource = -1;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = frame.pixels.data() + static_cast<std::size_t>(y) * width;
    const int sy = y * sh / height;
    // For 200 rows scaled to 480, frame rows 0 and 1 both map to display row 0, so row 1 copies
    // row 0; row 0 never copies, since lastSource starts at -1.
    if (sy == lastSource) {
      std::memcpy(out, out - width, width);  // a row shown again
      continue;
    }
    lastSource = sy;
    const std::uint8_t* in = display.pixels.data() + static_cast<std::size_t>(sy) * sw;
    for (int x = 0; x < width; ++x) out[x] = in[columns[x]];
  }
}

bool SamePicture(const IndexedImage& a, const IndexedImage& b) {
  return a.width == b.width && a.height == b.height && a.palette == b.palette && a.pixels == b.pixels;
}

}  // namespace spindrel::app
