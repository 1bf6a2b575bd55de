// Text on the graphics screen in the adapter's 8 x 16 character set, drawn
// point by point in one colour over a transparent background.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace spindrel {

// 256 glyphs of 16 rows: byte g * 16 + r is row r (0 = top) of character g,
// the most significant bit the leftmost of its 8 columns.
using RomFontTable = std::array<std::uint8_t, 4096>;

// A character cell: 8 glyph columns and 2 empty ones, 16 rows.
inline constexpr std::int16_t kCellWidth = 10;
inline constexpr std::int16_t kCellHeight = 16;

// Copies the adapter's character set (from the video BIOS) into the table.
void LoadRomFont(RomFontTable& font);
// Draws the text with the top-left point of its first cell at (x, y). Only
// the set bits of each glyph are drawn; nothing is clipped.
void DrawRomText(const RomFontTable& font, std::string_view text, std::int16_t x, std::int16_t y, std::uint8_t colour);
// Draws the text from column 159 - 5n (n its length), with the top of its
// cells at row y: the glyph columns run from there to 156 + 5n.
void DrawCentredText(const RomFontTable& font, std::string_view text, std::int16_t y, std::uint8_t colour);

}  // namespace spindrel
