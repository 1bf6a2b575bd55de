// The LZW compression of GIF image data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace spindrel::app {

// Appends the image data of a GIF frame to `out`: the minimum code size byte
// (`minCodeSize`, 2..8; every pixel must be below 1 << minCodeSize), then the
// compressed codes in data sub-blocks of at most 255 bytes, then the empty
// block that ends them.
void LzwEncode(const std::uint8_t* pixels, std::size_t count, int minCodeSize, std::vector<std::uint8_t>& out);

}  // namespace spindrel::app
