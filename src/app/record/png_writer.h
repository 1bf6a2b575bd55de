// Indexed (8-bit palette) PNG files, and 24-bit ones for scaled recordings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/capture.h"

namespace spindrel::app {

// Encodes the image as PNG bytes (none when it cannot: out of memory).
std::vector<std::uint8_t> EncodePng(const picture::IndexedImage& image);
// Encodes `width` x `height` pixels 0xFFRRGGBB, rows `width` apart, as a
// 24-bit PNG with square pixels.
std::vector<std::uint8_t> EncodePngRgb(int width, int height, const std::uint32_t* pixels);
// Writes the PNG; on failure returns false with a reason in `error`.
bool WritePng(const std::string& path, const picture::IndexedImage& image, std::string& error);

}  // namespace spindrel::app
