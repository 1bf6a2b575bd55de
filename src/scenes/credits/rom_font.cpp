#include "scenes/credits/rom_font.h"

#include <algorithm>

#include "core/platform.h"
#include "core/vga.h"

namespace spindrel {

void LoadRomFont(RomFontTable& font) {
  // The service always hands out 256 glyphs of 16 rows; the height it also
  // reports is not needed.
  const std::uint8_t* rom = RomFontAddress();
  std::copy_n(rom, font.size(), font.begin());
  CountOps(static_cast<std::uint32_t>(font.size() / 2));  // a word-wide copy
}

void DrawRomText(const RomFontTable& font, std::string_view text, std::int16_t x, std::int16_t y, std::uint8_t colour) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const std::uint8_t g = static_cast<std::uint8_t>(text[k]);
    const std::uint16_t cellX = static_cast<std::uint16_t>(x + static_cast<int>(k) * kCellWidth);
    for (std::int16_t r = 0; r < kCellHeight; ++r) {
      const std::uint8_t bits = font[g * 16 + r];
      CountOps(1);  // the glyph row, read from the copy
      for (std::int16_t b = 0; b < 8; ++b) {
        if (bits & (0x80 >> b)) {
          PutPixel(static_cast<std::int16_t>(static_cast<std::uint16_t>(cellX + b)),
                   static_cast<std::int16_t>(static_cast<std::uint16_t>(y + r)), colour);
        }
      }
    }
  }
}

void DrawCentredText(const RomFontTable& font, std::string_view text, std::int16_t y, std::uint8_t colour) {
  const std::int16_t n = static_cast<std::int16_t>(text.size());
  const std::int16_t x = static_cast<std::int16_t>(159 - (n * 10) / 2);
  DrawRomText(font, text, x, y, colour);
}

}  // namespace spindrel
