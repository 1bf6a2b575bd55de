// The ROM-font text renderer: copying the character set, placement of
// centred lines, bit order, spaces and the transparent background.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/files/console_font.h"
#include "core/platform.h"
#include "scenes/credits/rom_font.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

using Screen = std::array<std::uint8_t, 65536>;

struct Box {
  int left = 1000, right = -1, top = 1000, bottom = -1, count = 0;
};

// The extent of the visible points of colour c.
Box PointsOf(const Machine& pc, std::uint8_t c) {
  Box b;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (pc.vram[x + 320 * y] != c) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
      ++b.count;
    }
  }
  return b;
}

void LoadSystemFontInto(Machine& pc) {
  std::string error;
  ASSERT_TRUE(app::LoadSystemFont("", pc.romFont, error)) << error;
}

TEST(CreditsText, LoadRomFontCopiesAll256GlyphsOf16Rows) {
  TestPc t;
  for (std::size_t i = 0; i < t.pc.romFont.size(); ++i) t.pc.romFont[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  RomFontTable font;
  font.fill(0xEE);
  LoadRomFont(font);
  EXPECT_TRUE(std::equal(font.begin(), font.end(), t.pc.romFont.begin()));
}

// A glyph with every bit set shows each cell's full 8 x 16 block, so the
// drawn points give the exact columns and rows a text occupies.
TEST(CreditsText, CentredTextOccupiesColumns159Minus5nTo156Plus5n) {
  struct Case {
    int length;
    std::int16_t y;
    int left, right;
  };
  const Case cases[] = {
      {1, 0, 154, 161}, {10, 40, 109, 206}, {20, 20, 59, 256}, {23, 60, 44, 271}, {31, 184, 4, 311},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    TestPc t;
    RomFontTable font{};
    std::fill_n(font.begin() + 'H' * 16, 16, std::uint8_t{0xFF});
    DrawCentredText(font, std::string(c.length, 'H'), c.y, 9);
    const Box b = PointsOf(t.pc, 9);
    EXPECT_EQ(b.left, 159 - 5 * c.length);
    EXPECT_EQ(b.right, 156 + 5 * c.length);
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.right, c.right);
    EXPECT_EQ(b.top, c.y);
    EXPECT_EQ(b.bottom, c.y + 15);
    EXPECT_EQ(b.count, 8 * 16 * c.length);  // the two columns after each glyph stay empty
    for (int k = 0; k < c.length; ++k) {
      const int gap = b.left + 10 * k + 8;
      EXPECT_EQ(t.pc.vram[gap + 320 * c.y], 0);
      EXPECT_EQ(t.pc.vram[gap + 1 + 320 * (c.y + 15)], 0);
    }
  }
}

// Row bytes are read most significant bit first (leftmost); clear bits leave
// the screen as it was.
TEST(CreditsText, SetBitsDrawLeftmostFirstAndClearBitsAreTransparent) {
  TestPc t;
  RomFontTable font{};
  for (int r = 0; r < 16; ++r) {
    font['a' * 16 + r] = static_cast<std::uint8_t>(0x80 >> (r % 8));  // a diagonal, twice
    font['b' * 16 + r] = r < 8 ? 0xA5 : 0x01;
  }
  std::fill_n(t.pc.vram.begin(), 64000, std::uint8_t{7});
  const std::int16_t x = 100, y = 50;
  DrawRomText(font, "ab", x, y, 200);
  for (int row = y - 1; row <= y + 16; ++row) {
    for (int col = x - 1; col <= x + 20; ++col) {
      bool set = false;
      const int r = row - y, b = col - x;
      if (r >= 0 && r < 16 && b >= 0 && b < 8) set = b == r % 8;
      if (r >= 0 && r < 16 && b >= 10 && b < 18) set = ((r < 8 ? 0xA5 : 0x01) >> (17 - b)) & 1;
      EXPECT_EQ(t.pc.vram[col + 320 * row], set ? 200 : 7) << "col " << col << " row " << row;
    }
  }
  EXPECT_EQ(PointsOf(t.pc, 200).count, 16 + 8 * 4 + 8);
}

// With the system's character set: an empty text and a space draw nothing,
// and a space moves the next character on by a whole cell.
TEST(CreditsText, SpaceAdvancesACellAndDrawsNothing) {
  TestPc t;
  LoadSystemFontInto(t.pc);
  RomFontTable font;
  LoadRomFont(font);

  DrawRomText(font, "", 30, 30, 5);
  DrawRomText(font, " ", 30, 30, 5);
  DrawRomText(font, "   ", 30, 60, 5);
  EXPECT_EQ(PointsOf(t.pc, 5).count, 0);

  DrawRomText(font, "A A", 30, 30, 5);
  const Screen spaced = t.pc.vram;
  t.pc.vram.fill(0);
  DrawRomText(font, "A", 30, 30, 5);
  const int one = PointsOf(t.pc, 5).count;
  EXPECT_GT(one, 0);
  DrawRomText(font, "A", 50, 30, 5);
  EXPECT_EQ(PointsOf(t.pc, 5).count, 2 * one);
  EXPECT_EQ(t.pc.vram, spaced);
}

}  // namespace
}  // namespace spindrel::testing
