// The shaded-block title: its stroke table, the walk, the shaded and the
// erasing blocks, and the title sequence with and without a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/keys.h"
#include "core/platform.h"
#include "core/vga.h"
#include "scenes/mandel/block_lettering.h"
#include "scenes/mandel/mandel_title_strokes.h"
#include "tests/support/scripted_host.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

// --- The stroke table ------------------------------------------------------------------------

struct GroupCase {
  const char* name;
  StrokeList strokes;
  std::vector<int> chains;  // strokes per chain
  int xMin, xMax, yMin, yMax;
};

// Splits the list into chains, where a stroke starts a new chain unless its start point equals the
// end point of the stroke just before it. For example, (0,0)-(5,0), (5,0)-(5,5), (9,9)-(1,1) gives
// {2, 1}, and an empty list gives an empty vector.
std::vector<int> ChainSizes(StrokeList strokes) {
  std::vector<int> sizes;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    // The i > 0 test makes the first stroke always open a chain, and it keeps sizes.back() from
    // being reached while sizes is still empty.
    const bool joins = i > 0 && strokes[i].x1 == strokes[i - 1].x2 && strokes[i].y1 == strokes[i - 1].y2;
    if (joins) {
      ++sizes.back();
    } else {
      sizes.push_back(1);
    }
  }
  return sizes;
}

TEST(MandelTitleStrokes, GroupsHaveTheirChainsAndRegions) {
  // The groups hold 3+5+6 = 14, 78 and 7+9+12 = 28 strokes. That is 120 in all, so in the whole
  // table TitleMandel is expected at index 14 and TitleBrot at 14 + 78 = 92.
  const GroupCase groups[] = {
      {"top-left word", mandel::TitleThe, {3, 5, 6}, 0, 110, 0, 49},
      {"middle word", mandel::TitleMandel, {30, 9, 8, 12, 11, 8}, 21, 276, 70, 180},
      {"word under the right half", mandel::TitleBrot, {12, 7, 9}, 167, 278, 127, 175},
  };
  for (const GroupCase& g : groups) {
    SCOPED_TRACE(g.name);
    EXPECT_EQ(ChainSizes(g.strokes), g.chains);
    // A walk stays within the box of its end points.
    int xMin = 320, xMax = -1, yMin = 200, yMax = -1;
    for (const Stroke& s : g.strokes) {
      xMin = std::min({xMin, int{s.x1}, int{s.x2}});
      xMax = std::max({xMax, int{s.x1}, int{s.x2}});
      yMin = std::min({yMin, int{s.y1}, int{s.y2}});
      yMax = std::max({yMax, int{s.y1}, int{s.y2}});
    }
    EXPECT_EQ(xMin, g.xMin);
    EXPECT_EQ(xMax, g.xMax);
    EXPECT_EQ(yMin, g.yMin);
    EXPECT_EQ(yMax, g.yMax);
  }
  // The groups' chains add up to 3 + 6 + 3 = 12. A count of 12 over the whole table means no chain
  // of one group runs on into the first stroke of the next.
  EXPECT_EQ(ChainSizes(mandel::TitleStrokes).size(), 12u);
  ASSERT_EQ(mandel::TitleStrokes.size(), 120u);
  EXPECT_EQ(mandel::TitleStrokes[14].x1, mandel::TitleMandel[0].x1);
  EXPECT_EQ(mandel::TitleStrokes[92].y1, mandel::TitleBrot[0].y1);
}

// The points a walk from (x1, y1) to (x2, y2) visits, both ends included.
std::vector<Point> Walk(const Stroke& s) {
  // The start point is recorded first, so a stroke whose ends coincide yields one point and the
  // loop never runs.
  std::vector<Point> points{{s.x1, s.y1}};
  std::int16_t x = s.x1, y = s.y1;
  while (x != s.x2 || y != s.y2) {
    StepToward(x, y, s.x2, s.y2);
    points.push_back({x, y});
    // This cap stops a StepToward that never reaches the end point from looping forever. The test
    // then fails on the size or the last point instead of hanging.
    if (points.size() > 1000) break;
  }
  return points;
}

TEST(MandelTitleStrokes, AWalkGoesDiagonallyThenStraight) {
  // From (0,0) to (10,3) the walk takes three diagonal steps to close the y gap, then seven steps
  // along x, for 11 points.
  const auto walk = Walk({0, 0, 10, 3});
  ASSERT_EQ(walk.size(), 11u);
  const int expected[11][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3}};
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(walk[i].x, expected[i][0]);
    EXPECT_EQ(walk[i].y, expected[i][1]);
  }
  struct Case {
    Stroke s;
    std::size_t points;
  };
  // Each walk has max(|dx|, |dy|) + 1 points. (20,30) to (17,0) takes 3 diagonal and 27 vertical
  // steps, 31 points. (9,0) to (0,2) takes 2 diagonal and 7 horizontal steps, 10 points.
  for (const Case c : {Case{{5, 5, 5, 5}, 1}, Case{{20, 30, 17, 0}, 31}, Case{{9, 0, 0, 2}, 10}}) {
    const auto w = Walk(c.s);
    EXPECT_EQ(w.size(), c.points);
    EXPECT_EQ(w.back().x, c.s.x2);
    EXPECT_EQ(w.back().y, c.s.y2);
  }
}

// --- The blocks --------------------------------------------------------------------------------

void FillScreen(std::uint8_t colour) { std::fill_n(Pc().vram.begin(), 64000, colour); }

// Offset x + 320 × y, the same row stride the other tests use for the 320-wide screen.
std::uint8_t Screen(int x, int y) { return Pc().vram[static_cast<std::size_t>(x + 320 * y)]; }

struct BlockCase {
  const char* name;
  BlockCorners corners;
  // The expected colours of the block's 7 rows of 8 columns, indexed [row][column].
  std::uint8_t rows[7][8];
};

TEST(MandelTitleBlocks, ShadedBlockRampsBetweenItsCorners) {
  // Across the 8 columns the ramp reaches the right corner at column 7, so 1 to 15 gives 1 + 2 ×
  // column. With corners 2 and 1, column 3 is 2 − 3/7 ≈ 1.57 and rounds to 2, while column 4 ≈
  // 1.43 rounds to 1.
  const BlockCase cases[] = {
      {"left to right",
       {1, 15, 1, 15},
       {{1, 3, 5, 7, 9, 11, 13, 15},
        {1, 3, 5, 7, 9, 11, 13, 15},
        {1, 3, 5, 7, 9, 11, 13, 15},
        {1, 3, 5, 7, 9, 11, 13, 15},
        {1, 3, 5, 7, 9, 11, 13, 15},
        {1, 3, 5, 7, 9, 11, 13, 15},
        {1, 3, 5, 7, 9, 11, 13, 15}}},
      {"top to bottom: the last row is six sevenths of the way",
       {15, 15, 1, 1},
       {{15, 15, 15, 15, 15, 15, 15, 15},
        {13, 13, 13, 13, 13, 13, 13, 13},
        {11, 11, 11, 11, 11, 11, 11, 11},
        {9, 9, 9, 9, 9, 9, 9, 9},
        {7, 7, 7, 7, 7, 7, 7, 7},
        {5, 5, 5, 5, 5, 5, 5, 5},
        {3, 3, 3, 3, 3, 3, 3, 3}}},
      {"rounded to the nearest colour",
       {2, 1, 2, 1},
       {{2, 2, 2, 2, 1, 1, 1, 1},
        {2, 2, 2, 2, 1, 1, 1, 1},
        {2, 2, 2, 2, 1, 1, 1, 1},
        {2, 2, 2, 2, 1, 1, 1, 1},
        {2, 2, 2, 2, 1, 1, 1, 1},
        {2, 2, 2, 2, 1, 1, 1, 1},
        {2, 2, 2, 2, 1, 1, 1, 1}}},
      {"corners above 15 count as 15",
       {200, 16, 255, 15},
       {{15, 15, 15, 15, 15, 15, 15, 15},
        {15, 15, 15, 15, 15, 15, 15, 15},
        {15, 15, 15, 15, 15, 15, 15, 15},
        {15, 15, 15, 15, 15, 15, 15, 15},
        {15, 15, 15, 15, 15, 15, 15, 15},
        {15, 15, 15, 15, 15, 15, 15, 15},
        {15, 15, 15, 15, 15, 15, 15, 15}}},
      {"both directions",
       {8, 1, 15, 8},
       {{8, 7, 6, 5, 4, 3, 2, 1},
        {9, 8, 7, 6, 5, 4, 3, 2},
        {10, 9, 8, 7, 6, 5, 4, 3},
        {11, 10, 9, 8, 7, 6, 5, 4},
        {12, 11, 10, 9, 8, 7, 6, 5},
        {13, 12, 11, 10, 9, 8, 7, 6},
        {14, 13, 12, 11, 10, 9, 8, 7}}},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestPc t;
    FillScreen(99);
    // ShadedBlock takes its corners from the global CornerValues, so they must be set before each
    // call.
    CornerValues = c.corners;
    ShadedBlock(40, 30, kTitleBlockSize);
    // Row and column −1 and one past the block check that the surrounding points keep the fill
    // colour 99.
    for (int r = -1; r <= 7; ++r) {
      for (int col = -1; col <= 8; ++col) {
        const bool inside = r >= 0 && r < 7 && col >= 0 && col < 8;
        EXPECT_EQ(Screen(40 + col, 30 + r), inside ? c.rows[r][col] : 99) << "row " << r << ", column " << col;
      }
    }
  }
}

TEST(MandelTitleBlocks, FillBlockLeavesOutItsRightEdge) {
  TestPc t;
  FillScreen(5);
  FillBlock(10, 20, 17, 27, 0);  // 7 columns by 8 rows
  int black = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The right bound 17 is excluded but the bottom row 27 is filled, giving 7 × 8 = 56 black
      // points rather than 64.
      const bool inside = x >= 10 && x <= 16 && y >= 20 && y <= 27;
      EXPECT_EQ(Screen(x, y), inside ? 0 : 5);
      black += Screen(x, y) == 0;
    }
  }
  EXPECT_EQ(black, 56);
}

TEST(MandelTitleBlocks, AStrokeOnBlackTakesFourRandomCornerColours) {
  TestPc t;
  ClearScreen();
  // The one non-black sample (top right) is taken as it stands.
  Pc().vram[56 + 320 * 50] = 9;
  // Keeping the seed lets the test replay the generator and predict the colours drawn for the
  // three black samples, in the order top left, bottom left, bottom right.
  const std::uint32_t seed = t.pc.randSeed;
  ShadedMode = true;
  BlockStroke(50, 50, 50, 50);
  const std::uint32_t after = t.pc.randSeed;
  RandSeed(seed);
  const double topLeft = Random(15) + 1;
  const double bottomLeft = Random(15) + 1;
  const double bottomRight = Random(15) + 1;
  EXPECT_EQ(t.pc.randSeed, after);  // exactly three random numbers drawn
  EXPECT_EQ(CornerValues.topLeft, topLeft);
  EXPECT_EQ(CornerValues.topRight, 9);
  EXPECT_EQ(CornerValues.bottomLeft, bottomLeft);
  EXPECT_EQ(CornerValues.bottomRight, bottomRight);
}

TEST(MandelTitleBlocks, AStrokeWhoseEndsCoincideStampsOneBlock) {
  TestPc t;
  ClearScreen();
  ShadedMode = true;
  BlockStroke(200, 100, 200, 100);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // A single stamp covers 8 columns (200 to 207) by 7 rows (100 to 106).
      const bool inside = x >= 200 && x <= 207 && y >= 100 && y <= 106;
      if (inside) {
        EXPECT_GE(Screen(x, y), 1);
        EXPECT_LE(Screen(x, y), 15);
      } else {
        EXPECT_EQ(Screen(x, y), 0) << x << ", " << y;
      }
    }
  }
}

TEST(MandelTitleBlocks, AJoiningStrokeInheritsItsCornersFromTheStrokeBefore) {
  TestPc t;
  ClearScreen();
  ShadedMode = true;
  // This stroke ends with a block stamped at (120, 100). The next stroke starts there, so its
  // corner samples at offsets 0 and 6 land on that block.
  BlockStroke(100, 100, 120, 100);
  const int at[4][2] = {{120, 100}, {126, 100}, {120, 106}, {126, 106}};
  double seen[4];
  for (int i = 0; i < 4; ++i) {
    seen[i] = Screen(at[i][0], at[i][1]);
    // Every sample must be non-zero. A black one would make the next stroke draw a random colour,
    // and the seed check would no longer test inheritance.
    ASSERT_NE(seen[i], 0);
  }
  const std::uint32_t seed = t.pc.randSeed;
  BlockStroke(120, 100, 120, 130);
  EXPECT_EQ(t.pc.randSeed, seed);  // no random colour needed
  EXPECT_EQ(CornerValues.topLeft, seen[0]);
  EXPECT_EQ(CornerValues.topRight, seen[1]);
  EXPECT_EQ(CornerValues.bottomLeft, seen[2]);
  EXPECT_EQ(CornerValues.bottomRight, seen[3]);
  // Every block of the stroke carries those colours: the last one at (120, 130).
  EXPECT_EQ(Screen(120, 130), seen[0]);
  // Column 7 is the block's right end, where the ramp reaches the top-right corner. The min
  // follows the rule that corners above 15 count as 15.
  EXPECT_EQ(Screen(127, 130), std::min(seen[1], 15.0));
}

TEST(MandelTitleBlocks, TheDrawingPassColoursExactlyItsBlocksWithColours1To15) {
  // Each seed gives a different colouring, and the coverage rule must hold for every one.
  for (const std::uint32_t seed : {1u, 7u, 12345u}) {
    SCOPED_TRACE(seed);
    TestPc t;
    RandSeed(seed);
    ClearScreen();
    ShadedMode = true;
    DrawMandelTitle();
    // Marks every point of the 8 × 7 block stamped at each walked point of every stroke. A marked
    // point must hold 1 to 15, and any other point must still be black.
    std::vector<bool> covered(64000, false);
    for (const Stroke& s : mandel::TitleStrokes) {
      for (const Point& p : Walk(s)) {
        for (int r = 0; r < 7; ++r) {
          for (int c = 0; c < 8; ++c) covered[static_cast<std::size_t>(p.x + c + 320 * (p.y + r))] = true;
        }
      }
    }
    int wrong = 0;
    for (std::size_t o = 0; o < 64000; ++o) {
      const std::uint8_t v = Pc().vram[o];
      wrong += covered[o] ? (v < 1 || v > 15) : (v != 0);
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(MandelTitleBlocks, ErasingWaitsOneMillisecondPerStepAndDrawingNever) {
  struct Case {
    bool shaded;
    std::uint8_t size;
    Nanos atLeast, below;
  };
  // 100 steps: 100 waits when erasing; a drawing pass costs only its work
  // (56 pixels and 56 roundings per block, about 0.6 ms).
  const Case cases[] = {
      {false, 1, 100 * kNanosPerMilli, 101 * kNanosPerMilli},
      {false, 7, 100 * kNanosPerMilli, 106 * kNanosPerMilli},
      {true, 1, 50 * kNanosPerMilli, 70 * kNanosPerMilli},
  };
  for (const Case& c : cases) {
    TestPc t;
    ShadedMode = c.shaded;
    EraseSize = c.size;
    const Nanos start = t.pc.Now();
    // With dx 100 and dy 50, the walk takes max(100, 50) = 100 steps.
    BlockStroke(10, 10, 110, 60);
    t.pc.Sync();
    EXPECT_GE(t.pc.Now() - start, c.atLeast) << c.shaded << " " << int{c.size};
    EXPECT_LT(t.pc.Now() - start, c.below) << c.shaded << " " << int{c.size};
  }
}

TEST(MandelTitleBlocks, TheLargestErasingBlockLeavesTheShadedBlocksRightColumn) {
  TestPc t;
  ClearScreen();
  ShadedMode = true;
  BlockStroke(60, 60, 60, 60);
  ShadedMode = false;
  EraseSize = 7;
  BlockStroke(60, 60, 60, 60);
  // The size-7 erase clears only a 7 × 7 square, one column short of the 8-wide shaded block, so
  // column 67 keeps its colour.
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 7; ++c) EXPECT_EQ(Screen(60 + c, 60 + r), 0);
    EXPECT_NE(Screen(67, 60 + r), 0) << "row " << r;
  }
}

// --- The title sequence ------------------------------------------------------------------------

using KeyTimesPc = PcOn<ScriptedHost>;

// The virtual time one pass over the title takes on a fresh machine.
Nanos PassTime(bool shaded, std::uint8_t size) {
  // A fresh machine for each measurement means every pass starts from the same state. The clear
  // before start keeps its cost out of the result.
  TestPc t;
  ClearScreen();
  t.pc.Sync();
  const Nanos start = t.pc.Now();
  ShadedMode = shaded;
  EraseSize = size;
  DrawMandelTitle();
  t.pc.Sync();
  return t.pc.Now() - start;
}

TEST(MandelTitleSequence, RunsThePauseAndTheErasingPassesUntilAKeyIsWaiting) {
  TestPc probe;
  ClearScreen();
  probe.pc.Sync();
  const Nanos clear = probe.pc.Now();
  const Nanos drawing = PassTime(true, 1);
  // Indexed by erase size 1 to 7, so element 0 stays unused.
  Nanos erasing[8] = {};
  for (std::uint8_t s = 1; s <= 7; ++s) erasing[s] = PassTime(false, s);
  // The sequence's timeline: clear, drawing pass, a one-second pause, erasing passes with sizes 1
  // to 7, then a final clear.
  const Nanos pauseStart = clear + drawing;
  const Nanos erasingStart = pauseStart + 1000 * kNanosPerMilli;
  // The time erasing pass number `passes` ends; for example, passesEnd(2) = erasingStart +
  // erasing[1] + erasing[2].
  auto passesEnd = [&](int passes) {
    Nanos t = erasingStart;
    for (int s = 1; s <= passes; ++s) t += erasing[s];
    return t;
  };

  struct Case {
    const char* name;
    std::optional<Nanos> keyAt;  // none: no key; 0: waiting from the start
    bool pause;
    int passes;
  };
  const Case cases[] = {
      {"no key", std::nullopt, true, 7},
      {"a key before the title", Nanos{0}, false, 0},
      {"a key during the drawing pass", clear + drawing / 2, false, 0},
      {"a key during the pause", pauseStart + 500 * kNanosPerMilli, true, 0},
      {"a key during the first erasing pass", erasingStart + erasing[1] / 2, true, 1},
      {"a key during the third erasing pass", passesEnd(2) + erasing[3] / 2, true, 3},
      {"a key during the last erasing pass", passesEnd(6) + erasing[7] / 2, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTimesPc k;
    // Time 0 puts the key in the buffer before ShowMandelTitle starts, instead of scheduling it
    // through the host.
    if (c.keyAt == Nanos{0}) {
      k.pc.keyboard().Press(' ', 57);
    } else if (c.keyAt) {
      k.host.PressAt(*c.keyAt, KeyStroke{' ', 57});
    }
    const std::optional<int> exit = ExitCodeOf([] { ShowMandelTitle(); });
    k.pc.Sync();
    EXPECT_FALSE(exit.has_value());
    // The sequence stops at the first key check after the key arrives. A key during drawing ends
    // the sequence before the pause, one during the pause skips all erasing, and one during pass n
    // ends it after pass n.
    Nanos expected = (c.pause ? erasingStart : pauseStart);
    if (c.passes > 0) expected = passesEnd(c.passes);
    expected += clear;  // the final clear
    // The key tests cost a few operations each: well under a millisecond.
    EXPECT_GE(k.pc.Now(), expected);
    EXPECT_LT(k.pc.Now(), expected + kNanosPerMilli);
    EXPECT_FALSE(k.pc.KeyPressed());  // the key was taken by the quit check
    EXPECT_TRUE(std::all_of(k.pc.vram.begin(), k.pc.vram.begin() + 64000, [](std::uint8_t v) { return v == 0; }));
  }
}

TEST(MandelTitleSequence, AQuitKeyEndsTheProgramAfterTheDrawingPass) {
  // Unlike the space bar above, Esc, Alt-X and F10 end the program with exit code 0 instead of
  // letting ShowMandelTitle return.
  for (const KeyStroke key : {KeyStroke{kEsc, 1}, KeyStroke{0, kScanAltX}, KeyStroke{0, kScanF10}}) {
    KeyTimesPc k;
    k.pc.keyboard().Press(key);
    EXPECT_EQ(ExitCodeOf([] { ShowMandelTitle(); }), 0);
    // The title was lettered: the top-left word's first block is there.
    EXPECT_NE(k.pc.vram[0], 0);
  }
}

}  // namespace
}  // namespace spindrel::testing
