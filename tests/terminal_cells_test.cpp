// The terminal's picture: where mode 13h and the text screen go in terminals
// of several sizes, each half block the average of its points, the text
// screen as characters in the DAC's colours with the cursor; and the encoder
// that writes only what changed, read back through a real terminal emulator.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "core/vga.h"
#include "host/terminal/cell_encoder.h"
#include "host/terminal/cell_picture.h"
#include "host/terminal/cp437.h"
#include "host/terminal/terminal_io.h"
#include "tests/support/test_pc.h"
#include "tests/support/vterm_screen.h"

namespace spindrel::terminal {
namespace {

using testing::VtermScreen;

struct AreaCase {
  int cols, rows;
  picture::Rect area;  // in cells
};
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.cols << "x" << c.rows; }

class TerminalPictureArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(TerminalPictureArea, IsTheLargest4To3Centred) {
  CellPicture p;
  p.SetSize(GetParam().cols, GetParam().rows);
  EXPECT_EQ(p.PictureArea(), GetParam().area);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalPictureArea,
                         ::testing::Values(AreaCase{80, 24, {8, 0, 64, 24}}, AreaCase{160, 60, {0, 0, 160, 60}},
                                           AreaCase{80, 30, {0, 0, 80, 30}}, AreaCase{200, 60, {20, 0, 160, 60}},
                                           AreaCase{80, 50, {0, 10, 80, 30}}, AreaCase{40, 10, {6, 0, 27, 10}}),
                         [](const ::testing::TestParamInfo<AreaCase>& info) {
                           return std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows);
                         });

class TerminalPicture : public ::testing::Test {
 protected:
  Machine& pc() { return t_.pc; }

 private:
  testing::TestPc t_;
};

TEST_F(TerminalPicture, EachHalfIsTheAverageOfItsPoints) {
  SetMode13h();
  // Colour 1 red, 2 blue; the picture in stripes of 2 points, red and blue.
  pc().PortDacWriteIndex(1);
  for (std::uint8_t v : {63, 0, 0, 0, 0, 63}) pc().PortDacWriteData(v);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) pc().vram[static_cast<std::size_t>(y * 320 + x)] = (x / 2) % 2 == 0 ? 1 : 2;
  }
  CellPicture p;
  p.SetSize(80, 30);  // 80 x 60 points, 4 x 3.33 points each: two stripes, half red and
                      // half blue, 127.5 to the DAC's 6 bits: 32, 0x82
  CellGrid g;
  ASSERT_TRUE(p.Make(pc(), g));
  const Cell& c = g.at(0, 0);
  EXPECT_EQ(c, HalfBlock(0x820082, 0x820082)) << std::hex << c.fg << " " << c.bg;
  // Nothing changed: nothing made.
  EXPECT_FALSE(p.Make(pc(), g));
  // The top points of the first column turn white: only the top half.
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) pc().vram[static_cast<std::size_t>(y * 320 + x)] = 15;
  }
  ASSERT_TRUE(p.Make(pc(), g));
  EXPECT_EQ(g.at(0, 0).ch, kUpperHalf);
  EXPECT_EQ(g.at(0, 0).fg, 0xFFFFFFu);
  EXPECT_EQ(g.at(0, 0).bg, 0x820082u);
  EXPECT_EQ(g.at(0, 1), HalfBlock(0x820082, 0x820082));
}

TEST_F(TerminalPicture, BarsAreBlackAndColoursFollowTheMode) {
  SetMode13h();
  std::fill_n(pc().vram.begin(), 64000, std::uint8_t{15});
  CellPicture p;
  p.SetSize(80, 24);
  p.SetColours(ColourMode::k256);
  CellGrid g;
  ASSERT_TRUE(p.Make(pc(), g));
  EXPECT_EQ(g.at(0, 0), HalfBlock(16, 16)) << "the bar, black in the 256-colour cube";
  EXPECT_EQ(g.at(0, 8), HalfBlock(231, 231)) << "white";
  p.SetColours(ColourMode::k16);
  ASSERT_TRUE(p.Make(pc(), g)) << "other colours make the picture again";
  EXPECT_EQ(g.at(0, 8), HalfBlock(15, 15));
}

TEST_F(TerminalPicture, TextScreenIsCharactersInTheDacsColours) {
  TextScreen& t = pc().text();
  t.Clear(0x07);
  t.SetAttr(0x1E);  // yellow on blue
  t.Write("\x01 Caf\x82 \xDB");
  CellPicture p;
  p.SetSize(100, 30);
  CellGrid g;
  ASSERT_TRUE(p.Make(pc(), g));
  const CellPicture::TextView v = p.TextArea(t.cursorRow());
  EXPECT_EQ(v.left, 10);
  EXPECT_EQ(v.top, 2);
  const std::u32string want = U"\u263A Caf\u00E9 \u2588";
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Cell& c = g.at(2, 10 + static_cast<int>(i));
    EXPECT_EQ(c.ch, want[i]) << i;
    if (c.ch != U' ') {
      EXPECT_EQ(c.fg, 0xFFFF55u);
    }
    EXPECT_EQ(c.bg, 0x0000AAu);
  }
  // The cursor after the text, blinking with the refresh.
  const Cell& cursor = g.at(2, 10 + static_cast<int>(want.size()));
  EXPECT_EQ(cursor.underline, picture::CursorShown(pc()));
  EXPECT_EQ(g.at(0, 0), HalfBlock(0, 0)) << "around the screen: black";
}

TEST_F(TerminalPicture, ShortTerminalShowsTheRowsAroundTheCursor) {
  TextScreen& t = pc().text();
  t.Clear(0x07);
  for (int i = 0; i < 24; ++i) t.Write("line\r\n");
  t.Write("last");
  CellPicture p;
  p.SetSize(60, 10);
  CellGrid g;
  ASSERT_TRUE(p.Make(pc(), g));
  const CellPicture::TextView v = p.TextArea(t.cursorRow());
  EXPECT_EQ(v.firstRow, 15);
  EXPECT_EQ(v.cols, 60);
  EXPECT_EQ(g.at(9, 0).ch, U'l');
  EXPECT_EQ(g.at(9, 3).ch, U't');
}

TEST(TerminalCp437, MapsTheAdaptersCharacters) {
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(Cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(0xB0), U'\u2591');
  EXPECT_EQ(Cp437ToUnicode(0xC9), U'\u2554');
  EXPECT_EQ(Cp437ToUnicode(0xDF), U'\u2580');
  EXPECT_EQ(Cp437ToUnicode(0xE1), U'\u00DF');
  EXPECT_EQ(Cp437ToUnicode(0xFE), U'\u25A0');
  EXPECT_EQ(Cp437ToUnicode(0xFF), U' ');
}

TEST(TerminalColours, FromTheEnvironment) {
  EXPECT_EQ(ColoursFromEnvironment("truecolor", "xterm"), ColourMode::kTrue);
  EXPECT_EQ(ColoursFromEnvironment("24bit", nullptr), ColourMode::kTrue);
  EXPECT_EQ(ColoursFromEnvironment(nullptr, "xterm-256color"), ColourMode::k256);
  EXPECT_EQ(ColoursFromEnvironment("", "screen-256color"), ColourMode::k256);
  EXPECT_EQ(ColoursFromEnvironment(nullptr, "xterm-direct"), ColourMode::kTrue);
  EXPECT_EQ(ColoursFromEnvironment(nullptr, "xterm"), ColourMode::k16);
  EXPECT_EQ(ColoursFromEnvironment(nullptr, "linux"), ColourMode::k16);
  EXPECT_EQ(ColoursFromEnvironment(nullptr, nullptr), ColourMode::k16);
}

TEST(TerminalColours, NearestOfThePalettes) {
  EXPECT_EQ(ToTermColour(255, 0, 0, ColourMode::k256), 196u);
  EXPECT_EQ(ToTermColour(128, 128, 128, ColourMode::k256), 244u);
  EXPECT_EQ(ToTermColour(0, 0, 0, ColourMode::k256), 16u);
  EXPECT_EQ(ToTermColour(170, 0, 0, ColourMode::k16), 1u);
  EXPECT_EQ(ToTermColour(250, 250, 90, ColourMode::k16), 11u);
  EXPECT_EQ(TermColourRgb(196, ColourMode::k256), 0xFF0000u);
  EXPECT_EQ(TermColourRgb(244, ColourMode::k256), 0x808080u);
  for (TermColour c = 16; c < 256; ++c) {
    const std::uint32_t rgb = TermColourRgb(c, ColourMode::k256);
    EXPECT_EQ(ToTermColour(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, ColourMode::k256), c) << c;
  }
}

// --- the encoder ---

CellGrid RandomGrid(int cols, int rows, ColourMode mode, std::mt19937& rng, const CellGrid* from, int changes) {
  CellGrid g;
  if (from != nullptr) {
    g = *from;
  } else {
    g.Resize(cols, rows);
    changes = cols * rows;
  }
  // Few colours, so that colours repeat as in a picture.
  auto colour = [&]() -> TermColour {
    const TermColour i = rng() % 6;
    switch (mode) {
      case ColourMode::kTrue: return i * 0x2A1F0D;
      case ColourMode::k256: return 16 + i * 37;
      case ColourMode::k16: return i * 3 % 16;
    }
    return 0;
  };
  for (int n = 0; n < changes; ++n) {
    // A new grid: every cell in turn; changes: cells anywhere.
    const int row = from == nullptr ? n / cols : static_cast<int>(rng() % static_cast<unsigned>(rows));
    const int col = from == nullptr ? n % cols : static_cast<int>(rng() % static_cast<unsigned>(cols));
    Cell& c = g.at(row, col);
    if (rng() % 4 == 0) {
      c = Cell{static_cast<char32_t>(U'A' + rng() % 26), colour(), colour(), rng() % 5 == 0};
      if (c.ch == U'Z') c = Cell{U' ', c.bg, c.bg, false};
    } else {
      c = HalfBlock(colour(), colour());
    }
  }
  return g;
}

struct EncodeCase {
  ColourMode mode;
  int cols, rows;
  std::size_t chunk;  // the terminal reads at most this many bytes at once; 0: all
};
void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << ColourModeName(c.mode) << "_" << c.cols << "x" << c.rows << "_chunk" << c.chunk;
}

class TerminalEncoder : public ::testing::TestWithParam<EncodeCase> {};

// Pictures and changes to them, written by the encoder and read by a real
// terminal emulator in small reads, are what the terminal shows.
TEST_P(TerminalEncoder, TerminalShowsTheCells) {
  const EncodeCase& c = GetParam();
  std::mt19937 rng(7);
  VtermScreen screen(c.cols, c.rows);
  screen.Feed(kEnterScreen);
  CellEncoder enc;
  CellGrid grid = RandomGrid(c.cols, c.rows, c.mode, rng, nullptr, 0);
  for (int picture = 0; picture < 20; ++picture) {
    std::string out;
    enc.Encode(grid, c.mode, out);
    screen.FeedInChunks(out, c.chunk);
    const CellGrid shown = screen.Grid(c.mode);
    for (int r = 0; r < c.rows; ++r) {
      for (int col = 0; col < c.cols; ++col) {
        ASSERT_EQ(shown.at(r, col), grid.at(r, col)) << "picture " << picture << " cell " << r << "," << col;
      }
    }
    grid = RandomGrid(c.cols, c.rows, c.mode, rng, &grid, picture % 3 == 0 ? 3 : 200);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TerminalEncoder,
                         ::testing::Values(EncodeCase{ColourMode::kTrue, 80, 24, 0},
                                           EncodeCase{ColourMode::kTrue, 160, 60, 7},
                                           EncodeCase{ColourMode::k256, 80, 30, 1},
                                           EncodeCase{ColourMode::k16, 41, 13, 5}),
                         [](const ::testing::TestParamInfo<EncodeCase>& info) {
                           std::ostringstream os;
                           PrintTo(info.param, &os);
                           return os.str();
                         });

TEST(TerminalEncoderBytes, UnchangedWritesNothingAndAChangeLittle) {
  CellGrid g;
  g.Resize(80, 24);
  for (Cell& c : g.cells) c = HalfBlock(0x102030, 0x405060);
  CellEncoder enc;
  std::string out;
  enc.Encode(g, ColourMode::kTrue, out);
  EXPECT_LT(out.size(), 80u * 24u * 3u + 200u) << "colours set once for the whole screen";
  out.clear();
  enc.Encode(g, ColourMode::kTrue, out);
  EXPECT_EQ(out, "");
  // One cell whose colours are those set: a move and the glyph.
  g.at(5, 10) = HalfBlock(0x405060, 0x102030);
  enc.Encode(g, ColourMode::kTrue, out);
  EXPECT_EQ(out, "\x1b[6;11H\u2584");
  // Two cells near each other on one row: the cursor moves on; a new colour
  // is set once.
  out.clear();
  g.at(7, 3) = HalfBlock(0x000001, 0x405060);
  g.at(7, 6) = HalfBlock(0x000001, 0x405060);
  enc.Encode(g, ColourMode::kTrue, out);
  EXPECT_EQ(out, "\x1b[8;4H\x1b[38;2;0;0;1m\u2580\x1b[2C\u2580");
  // After Forget, everything again.
  enc.Forget();
  out.clear();
  enc.Encode(g, ColourMode::kTrue, out);
  EXPECT_GT(out.size(), 80u * 24u * 3u);
}

}  // namespace
}  // namespace spindrel::terminal
