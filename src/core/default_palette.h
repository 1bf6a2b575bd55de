// The VGA adapter's default 256-colour palette, as mode 13h loads it.
#pragma once

#include <array>
#include <cstdint>

namespace spindrel {

// 6-bit red, green, blue for entries 0..255, entry i at bytes 3i..3i+2.
std::array<std::uint8_t, 768> DefaultVgaPalette();

}  // namespace spindrel
