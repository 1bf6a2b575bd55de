// Draws the 80 x 25 text screen as the adapter showed it: 9 x 16 dot cells
// (the ninth column repeats the eighth for the line-drawing characters
// 0xC0..0xDF), giving a 720 x 400 picture of colour indices 0..15.
#pragma once

#include <array>
#include <cstdint>

#include "core/text_screen.h"

namespace spindrel::picture {

inline constexpr int kTextWidth = 720;
inline constexpr int kTextHeight = 400;

// `pixels` must hold 720 * 400 bytes. The cursor is drawn (as the two bottom
// rows of its cell) when showCursor is set; blinking characters are shown.
void RenderTextScreen(const TextScreen& text, const std::array<std::uint8_t, 4096>& font, bool showCursor,
                      std::uint8_t* pixels);

}  // namespace spindrel::picture
