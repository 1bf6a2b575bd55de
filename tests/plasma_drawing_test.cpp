// The plasma scene's drawing: the title cut out of the image, its outline and
// the lens.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/keys.h"
#include "core/platform.h"
#include "scenes/plasma/plasma_image.h"
#include "scenes/plasma/plasma_lens.h"
#include "scenes/plasma/plasma_title.h"
#include "scenes/plasma/title_strokes.h"
#include "scenes/program_globals.h"
#include "tests/support/scripted_host.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

// Reads the mode 13h screen at column x, row y; the offset is cut to 16 bits, so points past the
// 64000-byte picture wrap around 65536 as the lens tests expect.
std::uint8_t Screen(int x, int y) { return Pc().vram[static_cast<std::uint16_t>(x + 320 * y)]; }

// A machine with a plasma image in use; value(offset) fills the image.
struct DrawingPc {
  TestPc t;
  std::unique_ptr<PlasmaImageBytes> image = std::make_unique<PlasmaImageBytes>();
  template <typename F>
  explicit DrawingPc(F value) {
    // Fills all 320 x 200 = 64000 image bytes, then makes them the global plasma image the drawing
    // code reads.
    for (int i = 0; i < 64000; ++i) (*image)[i] = static_cast<std::uint8_t>(value(i));
    PlasmaImage = image.get();
    t.pc.SetMode13h();
  }
  // Clears the global pointer before the image member is destroyed, so it never points at freed
  // bytes after the test.
  ~DrawingPc() { PlasmaImage = nullptr; }
  std::uint8_t Image(int x, int y) const { return (*image)[x + 320 * y]; }
};

// --- The title's strokes ----------------------------------------------------------------

TEST(PlasmaTitleStrokes, ElevenChainsInTheirRegions) {
  // 82 strokes in all; the eleven chain lengths checked below add up to 82.
  const auto& s = plasma::kTitleStrokes;
  ASSERT_EQ(s.size(), 82u);
  // Chains: each stroke starts where the one before ended, except at a chain's start.
  std::vector<std::vector<Stroke>> chains;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A new chain starts at the first stroke and at every stroke whose start is not the previous
    // stroke's end.
    if (i == 0 || s[i].x1 != s[i - 1].x2 || s[i].y1 != s[i - 1].y2) chains.emplace_back();
    chains.back().push_back(s[i]);
  }
  std::vector<std::size_t> lengths;
  for (const auto& c : chains) lengths.push_back(c.size());
  EXPECT_EQ(lengths, (std::vector<std::size_t>{9, 3, 10, 1, 11, 8, 10, 1, 13, 9, 7}));

  // Blocks included: the upper line within x 9..310, y 27..107, the lower
  // within x 85..244, y 115..194.
  for (std::size_t c = 0; c < chains.size(); ++c) {
    // The first eight chains form the upper line of the title, the last three the lower.
    const bool upper = c < 8;
    for (const auto& k : chains[c]) {
      for (const auto& [x, y] : {std::pair{k.x1, k.y1}, std::pair{k.x2, k.y2}}) {
        EXPECT_GE(x, upper ? 9 : 85) << "chain " << c;
        // Each point reveals a 9 x 9 block from its corner, so the block's far edges x + 8 and y +
        // 8 must stay inside the region too.
        EXPECT_LE(x + 8, upper ? 310 : 244) << "chain " << c;
        EXPECT_GE(y, upper ? 27 : 115) << "chain " << c;
        EXPECT_LE(y + 8, upper ? 107 : 194) << "chain " << c;
      }
    }
  }
  // The single strokes are the crossbars of the A before them: level, and
  // between that letter's leftmost and rightmost points.
  for (std::size_t c : {3u, 7u}) {
    // Chains 3 and 7 are the two chains of length 1.
    const Stroke bar = chains[c][0];
    EXPECT_EQ(bar.y1, bar.y2);
    int left = 320, right = 0;
    for (const auto& k : chains[c - 1]) {
      left = std::min<int>({left, k.x1, k.x2});
      right = std::max<int>({right, k.x1, k.x2});
    }
    // The bar's ends lie strictly inside the letter's horizontal extent.
    EXPECT_GT(std::min(bar.x1, bar.x2), left);
    EXPECT_LT(std::max(bar.x1, bar.x2), right);
  }
}

// --- Revealing strokes ----------------------------------------------------------------------

struct StrokeCase {
  Stroke stroke;
  // Each step moves one point along every axis that has not yet reached the end: from (5, 5) to
  // (8, 3) the walk goes (6, 4), (7, 3), then (8, 3) once y is done.
  std::vector<std::pair<int, int>> walk;  // block corners, in order
};
void PrintTo(const StrokeCase& c, std::ostream* os) {
  *os << "from" << c.stroke.x1 << "_" << c.stroke.y1 << "_to" << c.stroke.x2 << "_" << c.stroke.y2;
}

class PlasmaRevealStroke : public ::testing::TestWithParam<StrokeCase> {};

// RevealStroke copies the 9 x 9 image block at each walk point onto the screen and leaves every
// other screen point 0. Image values 1 + i % 127 are never 0, so a copied point always differs
// from an untouched one.
TEST_P(PlasmaRevealStroke, CopiesOneBlockAtEveryWalkPoint) {
  const StrokeCase& c = GetParam();
  DrawingPc d([](int i) { return 1 + i % 127; });
  RevealStroke(c.stroke.x1, c.stroke.y1, c.stroke.x2, c.stroke.y2);
  std::set<std::pair<int, int>> lit;
  for (const auto& [wx, wy] : c.walk) {
    for (int y = wy; y < wy + 9; ++y) {
      for (int x = wx; x < wx + 9; ++x) lit.insert({x, y});
    }
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool expectLit = lit.count({x, y}) != 0;
      ASSERT_EQ(Screen(x, y), expectLit ? d.Image(x, y) : 0) << x << "," << y;
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, PlasmaRevealStroke, ::testing::Values(
    StrokeCase{{40, 40, 40, 40}, {{40, 40}}},
    StrokeCase{{5, 5, 8, 3}, {{5, 5}, {6, 4}, {7, 3}, {8, 3}}},
    StrokeCase{{100, 50, 94, 52}, {{100, 50}, {99, 51}, {98, 52}, {97, 52}, {96, 52}, {95, 52}, {94, 52}}},
    StrokeCase{{200, 150, 202, 155}, {{200, 150}, {201, 151}, {202, 152}, {202, 153}, {202, 154}, {202, 155}}}));
// clang-format on

TEST(PlasmaTitle, PaintsThePlasmaOnlyInsideTheTitleRegions) {
  // Image values 1 + (i * 13) % 127 are never 0; every lit point must carry the image value at
  // that point and lie in the upper or lower title region, and over 8000 points must be lit.
  DrawingPc d([](int i) { return 1 + (i * 13) % 127; });
  DrawPlasmaTitle();
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t c = Screen(x, y);
      if (c == 0) continue;
      ++lit;
      ASSERT_EQ(c, d.Image(x, y)) << x << "," << y;
      const bool upper = x >= 9 && x <= 310 && y >= 27 && y <= 107;
      const bool lower = x >= 85 && x <= 244 && y >= 115 && y <= 194;
      ASSERT_TRUE(upper || lower) << x << "," << y;
    }
  }
  EXPECT_GT(lit, 8000);
}

// --- The outline ------------------------------------------------------------------------

TEST(PlasmaOutline, AFilledRectangleGetsTheRowAboveAndTheColumnLeftOfIt) {
  // OutlinePass marks with 255 each blank point directly above or directly left of a drawn point:
  // the 31 x 11 block gets row 49 over its columns and column 99 beside its rows, while the corner
  // (99, 49), which touches it only diagonally, and the points right of and below it stay 0.
  DrawingPc d([](int) { return 1; });
  for (int y = 50; y <= 60; ++y) {
    for (int x = 100; x <= 130; ++x) Pc().vram[x + 320 * y] = 7;
  }
  OutlinePass();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 100 && x <= 130 && y >= 50 && y <= 60;
      const bool outline = (y == 49 && x >= 100 && x <= 130) || (x == 99 && y >= 50 && y <= 60);
      ASSERT_EQ(Screen(x, y), inside ? 7 : (outline ? 255 : 0)) << x << "," << y;
    }
  }
}

// After the title and its outline, each 255 must lie left of or above a title point, and each
// title point must have non-blank points to its left and above, since a blank there would have
// become outline. The loops skip the screen's border so every neighbour is in range.
TEST(PlasmaOutline, TheTitlesOutlineIsOnePointWide) {
  DrawingPc d([](int i) { return 1 + i % 127; });
  DrawPlasmaTitle();
  OutlinePass();
  int outline = 0;
  for (int y = 1; y < 199; ++y) {
    for (int x = 1; x < 319; ++x) {
      const std::uint8_t c = Screen(x, y);
      if (c == 255) {
        ++outline;
        // Every outline point stands left of or above a point of the title:
        // the outline never grows from outline points.
        const bool byTitle =
            (Screen(x + 1, y) != 0 && Screen(x + 1, y) != 255) || (Screen(x, y + 1) != 0 && Screen(x, y + 1) != 255);
        ASSERT_TRUE(byTitle) << x << "," << y;
      } else if (c != 0) {
        ASSERT_NE(Screen(x - 1, y), 0) << "left of " << x << "," << y;
        ASSERT_NE(Screen(x, y - 1), 0) << "above " << x << "," << y;
      }
    }
  }
  EXPECT_GT(outline, 500);
}

// --- The lens ---------------------------------------------------------------------------

struct Settling {
  int value;   // the image value at the point
  int visits;  // visits until the point shows it
};
void PrintTo(const Settling& c, std::ostream* os) { *os << "value" << c.value; }

class PlasmaLensSettling : public ::testing::TestWithParam<Settling> {};

// The first visit shows 254 and each further visit lowers the point by one until it reaches its
// image value, where it stays, so value v is reached on visit 255 - v: 250 on the fifth, 128 on
// the 127th.
TEST_P(PlasmaLensSettling, EachVisitLowersThePointByOneDownToItsValue) {
  const Settling& c = GetParam();
  DrawingPc d([&](int) { return c.value; });
  std::vector<int> shown;
  for (int n = 0; n < c.visits + 3; ++n) {
    DrawLens(100, 100);  // covers (101..132, 101..120)
    shown.push_back(Screen(110, 110));
  }
  for (int n = 0; n < static_cast<int>(shown.size()); ++n) {
    // The three visits past settling check that the point never drops below its value.
    EXPECT_EQ(shown[n], std::max(254 - n, c.value)) << "visit " << n + 1;
  }
  EXPECT_EQ(shown[c.visits - 1], c.value);
  // Points just outside the 32 x 20 window are never drawn.
  EXPECT_EQ(Screen(100, 110), 0) << "left of the window";
  EXPECT_EQ(Screen(133, 110), 0) << "right of the window";
  EXPECT_EQ(Screen(110, 121), 0) << "below the window";
}

INSTANTIATE_TEST_SUITE_P(Cases, PlasmaLensSettling,
                         ::testing::Values(Settling{254, 1}, Settling{250, 5}, Settling{200, 55}, Settling{128, 127}));

TEST(PlasmaLens, NoPointEverShowsLessThanItsImageValue) {
  // Values run from 128 to 254. visited has one entry per 16-bit offset and marks each point a
  // window covered, wrapping offsets as DrawLens does.
  DrawingPc d([](int i) { return 128 + (i * 31 + i / 320 * 17) % 127; });
  std::vector<bool> visited(65536, false);
  LensCourse lens;
  for (int frame = 1; frame <= 30000; ++frame) {
    // The window drawn covers columns x + 1..x + 32 and rows y + 1..y + 20 of the lens's new
    // position, the same points marked below.
    MoveLens(lens);
    const std::int16_t x = lens.x;
    const std::int16_t y = lens.y;
    DrawLens(x, y);
    for (int i = 1; i <= 20; ++i) {
      for (int j = 1; j <= 32; ++j) visited[static_cast<std::uint16_t>(x + j + 320 * (y + i))] = true;
    }
    // Every 1000 frames the whole picture is checked: unvisited points stay 0, visited ones lie
    // between their image value and 254.
    if (frame % 1000 == 0) {
      for (int o = 0; o < 64000; ++o) {
        const std::uint8_t c = Pc().vram[o];
        if (!visited[o]) {
          ASSERT_EQ(c, 0) << "never visited: " << o;
        } else {
          ASSERT_GE(c, (*d.image)[o]) << "frame " << frame << " offset " << o;
          ASSERT_LE(c, 254);
        }
      }
    }
  }
}

TEST(PlasmaLens, TheWindowFollowsTheFrameBuffersAddressing) {
  DrawingPc d([](int) { return 254; });
  // Offsets 64000..65535 lie past the 200 visible rows; filling them with 77 shows whether the
  // lens writes there.
  for (int o = 64000; o < 65536; ++o) Pc().vram[o] = 77;
  DrawLens(300, 50);  // columns 301..332: the part past 319 shows one row lower at the left
  EXPECT_EQ(Screen(319, 51), 254);
  EXPECT_EQ(Screen(0, 52), 254);   // column 320 of row 51
  EXPECT_EQ(Screen(12, 52), 254);  // column 332 of row 51
  EXPECT_EQ(Screen(13, 52), 0);
  EXPECT_EQ(Screen(0, 51), 0);  // column 320 of row 50 is outside the window

  DrawLens(100, 190);  // rows 191..210: 200..204 fall in the hidden tail, 205.. wrap to the top
  EXPECT_EQ(Screen(101, 199), 254);
  for (int o = 64000; o < 65536; ++o) ASSERT_EQ(Pc().vram[o], 77) << "the hidden tail has no image: skipped";
  // Row 205, column 101 is offset 65701 - 65536 = 165: row 0, column 165.
  EXPECT_EQ(Screen(165, 0), 254);
  EXPECT_EQ(Screen(164, 0), 0);
  // Offset 132 + 320 * 210 = 67332 wraps to 1796 = 5 * 320 + 196, row 5, column 196.
  EXPECT_EQ(Screen(132 + 64, 5), 254);  // row 210, column 132
}

// The host types 'a' at once and 'b' after two seconds. LensLoop clears the screen and moves the
// lens until a key is waiting, and must stop within 10 ms of 'b' arriving without reading it.
TEST(PlasmaLensLoop, TakesTheKeyLeftWaitingAndRunsUntilTheNextOne) {
  ScriptedHost host;
  host.PressAt(0, {'a', 30});
  host.PressAt(2 * kNanosPerSecond, {'b', 48});
  Machine pc(host);
  ResetProgramGlobals();
  auto image = std::make_unique<PlasmaImageBytes>();
  image->fill(200);
  PlasmaImage = image.get();
  pc.SetMode13h();
  std::fill_n(pc.vram.begin(), 64000, std::uint8_t{9});  // the title, say
  // Sync lets the host deliver 'a' at time 0, so a key is already waiting when LensLoop starts.
  pc.Sync();
  ASSERT_TRUE(pc.keyboard().Waiting());

  LensLoop();

  EXPECT_GE(pc.Now(), 2 * kNanosPerSecond);
  EXPECT_LT(pc.Now(), 2 * kNanosPerSecond + kNanosPerMilli * 10);
  ASSERT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'b') << "'a' was taken by the quit check, 'b' is left waiting";
  EXPECT_EQ(std::count(pc.vram.begin(), pc.vram.begin() + 64000, 9), 0) << "the screen was cleared";
  EXPECT_GT(std::count_if(pc.vram.begin(), pc.vram.begin() + 64000, [](std::uint8_t c) { return c >= 200; }), 5000)
      << "the lens went over part of the picture";
  PlasmaImage = nullptr;
}

// With Esc waiting, LensLoop ends the program with exit code 0 and all 64000 points cleared.
TEST(PlasmaLensLoop, AQuitKeyLeftWaitingEndsTheProgramOnAClearedScreen) {
  TestPc t;
  auto image = std::make_unique<PlasmaImageBytes>();
  PlasmaImage = image.get();
  t.pc.SetMode13h();
  std::fill_n(t.pc.vram.begin(), 64000, std::uint8_t{9});
  t.pc.keyboard().Press(kEsc, 1);
  EXPECT_EQ(ExitCodeOf([] { LensLoop(); }), 0);
  EXPECT_EQ(std::count(t.pc.vram.begin(), t.pc.vram.begin() + 64000, 0), 64000);
  PlasmaImage = nullptr;
}

}  // namespace
}  // namespace spindrel::testing
