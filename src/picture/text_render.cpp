/*
 * Expands each text cell into a 9 x 16 block of colour indices: glyph row r of character ch is
 * font byte ch * 16 + r, the attribute's low nibble is the foreground and bits 4..6 the
 * background.
 */
#include "picture/text_render.h"

namespace spindrel::picture {

void RenderTextScreen(const TextScreen& text, const std::array<std::uint8_t, 4096>& font, bool showCursor,
                      std::uint8_t* pixels) {
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int col = 0; col < TextScreen::kColumns; ++col) {
      const TextCell& cell = text.cell(row, col);
      const std::uint8_t fg = cell.attr & 0x0F;
      // Bit 7 is dropped, so the background is always one of 0..7.
      const std::uint8_t bg = (cell.attr >> 4) & 0x07;
      const bool lineChar = cell.ch >= 0xC0 && cell.ch <= 0xDF;
      const bool cursorHere = showCursor && row == text.cursorRow() && col == text.cursorCol();
      for (int r = 0; r < 16; ++r) {
        const std::uint8_t bits = font[cell.ch * 16 + r];
        // Example: cell row 1, column 2, glyph row 0 starts at byte 16 * 720 + 18 = 11538.
        std::uint8_t* out = pixels + (row * 16 + r) * kTextWidth + col * 9;
        for (int b = 0; b < 8; ++b) out[b] = (bits & (0x80 >> b)) ? fg : bg;
        out[8] = (lineChar && (bits & 1)) ? fg : bg;
        if (cursorHere && r >= 14) {
          for (int b = 0; b < 9; ++b) out[b] = fg;
        }
      }
    }
  }
}

}  // namespace spindrel::picture
