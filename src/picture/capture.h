// The picture the display shows, as an indexed image: mode 13h's 320 x 200
// points with the DAC as palette, or the text screen drawn as 720 x 400 dots
// with the 16 text colours. Snapshots, recordings and frame hashes all start
// from it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/machine.h"

namespace spindrel::picture {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;   // width * height palette indices
  std::vector<std::uint8_t> palette;  // 8-bit red, green, blue per entry
  // Pixel aspect as the pHYs chunk gives it (pixels per unit in x and y);
  // 0 leaves the chunk out.
  std::uint32_t physX = 0;
  std::uint32_t physY = 0;
};

// The DAC's 6-bit value v as 8 bits: (v << 2) | (v >> 4).
inline std::uint8_t Expand6(std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

// The picture the display shows now.
IndexedImage CaptureDisplay(const Machine& machine);

// Whether two text screens show the same characters, attributes and cursor
// place.
bool SameText(const TextScreen& a, const TextScreen& b);

}  // namespace spindrel::picture
