// Indexed (8-bit palette) PNG files, and 24-bit ones for scaled recordings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spindrel::app {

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

// Encodes the image as PNG bytes (none when it cannot: out of memory).
std::vector<std::uint8_t> EncodePng(const IndexedImage& image);
// Encodes `width` x `height` pixels 0xFFRRGGBB, rows `width` apart, as a
// 24-bit PNG with square pixels.
std::vector<std::uint8_t> EncodePngRgb(int width, int height, const std::uint32_t* pixels);
// Writes the PNG; on failure returns false with a reason in `error`.
bool WritePng(const std::string& path, const IndexedImage& image, std::string& error);

}  // namespace spindrel::app
