/*
 * Tests the stroke brush: the one-step glow arithmetic with and without the floor, span and disc
 * stamps, the tint rule, the diagonal-first walk between two points, the pace of tint strokes on
 * the test clock and the quit check that ends each stroke. Each test starts a fresh TestPc and
 * sets the brush globals (GlowFloorOn, ColorFloor, TintOffset, BrushRadius, GlowMode) before
 * calling. Expected screens are built as coverage maps from disc_coverage.h, raised from a base
 * colour and compared whole with SameScreen, so a stray byte anywhere in the 65536-byte buffer
 * fails.
 */
#include "scenes/opening/strokes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/keys.h"
#include "core/platform.h"
#include "core/vga.h"
#include "scenes/shared/glow_brush.h"
#include "tests/support/disc_coverage.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

// Both address the frame buffer by x + 320 * y, so an x outside 0..319 lands on the neighbouring
// row rather than being clipped.
std::uint8_t At(int x, int y) { return Pc().vram[OffsetOf(x, y)]; }
void Set(int x, int y, std::uint8_t c) { Pc().vram[OffsetOf(x, y)] = c; }

// --- The glow arithmetic ---------------------------------------------------------

struct GlowCase {
  // The byte before the single step; expected is the byte after it.
  std::uint8_t present;
  bool add;
  std::uint8_t floorOn;
  std::int16_t floor;
  std::uint8_t expected;
};
// Names each case in test output, for example present140_add_floor1at8.
void PrintTo(const GlowCase& c, std::ostream* os) {
  *os << "present" << int(c.present) << (c.add ? "_add" : "_subtract") << "_floor" << int(c.floorOn) << "at" << c.floor;
}

class BrushGlowTable : public ::testing::TestWithParam<GlowCase> {};

// A span from x = 100 to x = 100 on row 50 must change that one byte only; the checks at 99 and
// 101 catch a span that reaches past its ends.
TEST_P(BrushGlowTable, OnePixelOneStep) {
  TestPc t;
  const GlowCase& c = GetParam();
  GlowFloorOn = c.floorOn;
  ColorFloor = c.floor;
  Set(100, 50, c.present);
  if (c.add) {
    GlowSpanAdd(100, 100, 50);
  } else {
    GlowSpanSubtract(100, 100, 50);
  }
  EXPECT_EQ(At(100, 50), c.expected);
  EXPECT_EQ(At(99, 50), 0);
  EXPECT_EQ(At(101, 50), 0);
}

// Worked cases with the floor at 8: adding to 140 gives 8 instead of 0; subtracting from 1 stops
// at 8; subtracting from 0 still wraps to 140 regardless of the floor.
INSTANTIATE_TEST_SUITE_P(Cases, BrushGlowTable,
                         ::testing::Values(
                             // add, floor off: one up, past 140 back to 0
                             GlowCase{0, true, 0, 8, 1}, GlowCase{8, true, 0, 8, 9}, GlowCase{139, true, 0, 8, 140},
                             GlowCase{140, true, 0, 8, 0}, GlowCase{200, true, 0, 8, 0}, GlowCase{255, true, 0, 8, 0},
                             // add, floor on: below the floor it simply adds; past 140 it lands on the floor
                             GlowCase{0, true, 1, 8, 1}, GlowCase{5, true, 1, 8, 6}, GlowCase{139, true, 1, 8, 140},
                             GlowCase{140, true, 1, 8, 8}, GlowCase{200, true, 1, 8, 8}, GlowCase{140, true, 1, 28, 28},
                             // subtract, floor off: one down, below 0 to 140
                             GlowCase{0, false, 0, 8, 140}, GlowCase{1, false, 0, 8, 0}, GlowCase{9, false, 0, 8, 8},
                             GlowCase{140, false, 0, 8, 139}, GlowCase{255, false, 0, 8, 254},
                             // subtract, floor on: never below the floor, but 0 still wraps to 140
                             GlowCase{0, false, 1, 8, 140}, GlowCase{0, false, 1, 140, 140},
                             GlowCase{1, false, 1, 8, 8}, GlowCase{8, false, 1, 8, 8}, GlowCase{9, false, 1, 8, 8},
                             GlowCase{10, false, 1, 8, 9}, GlowCase{141, false, 1, 8, 140},
                             GlowCase{200, false, 1, 8, 199}, GlowCase{30, false, 1, 28, 29}));

// Both ends are inclusive, so 10..14 raises five pixels; x = -1 on row 5 is offset 1599, which is
// (319, 4).
TEST(BrushSpan, CoversBothEndsOnlyAndWrapsAtTheRowEnds) {
  TestPc t;
  GlowSpanAdd(10, 14, 20);
  GlowSpanAdd(14, 10, 30);  // start after end: nothing
  GlowSpanAdd(-1, 0, 5);    // x = -1 on row 5 is the last pixel of row 4
  Coverage cov = NoCoverage();
  for (int x = 10; x <= 14; ++x) ++cov[OffsetOf(x, 20)];
  ++cov[OffsetOf(319, 4)];
  ++cov[OffsetOf(0, 5)];
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(cov, 0)));
}

// --- The disc span sequence ---------------------------------------------------------

class BrushDiscRuns : public ::testing::TestWithParam<int> {};

// With the screen at 0 each byte ends at the number of runs covering it, so pixels where runs
// overlap must show 2 or 3.
TEST_P(BrushDiscRuns, GlowAddRaisesEveryPixelByItsRuns) {
  TestPc t;
  const int r = GetParam();
  GlowDisc(160, 100, static_cast<std::int16_t>(r), 1);
  Coverage cov = NoCoverage();
  AddDisc(cov, 160, 100, r);
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(cov, 0))) << "radius " << r;
}

// The screen starts at 20 so no byte passes 0 or 140 and wraps; the subtract can then undo the add
// exactly.
TEST_P(BrushDiscRuns, GlowSubtractTakesBackWhatTheAddGave) {
  TestPc t;
  const int r = GetParam();
  std::fill_n(t.pc.vram.begin(), 64000, std::uint8_t{20});
  GlowDisc(160, 100, static_cast<std::int16_t>(r), 1);
  GlowDisc(160, 100, static_cast<std::int16_t>(r), 0);
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(NoCoverage(), 20))) << "radius " << r;
}

// Overlapping runs must not tint a pixel twice: every covered pixel ends at exactly 0 + 4.
TEST_P(BrushDiscRuns, TintCoversTheSamePixelsOnce) {
  TestPc t;
  const int r = GetParam();
  TintOffset = 4;
  TintDisc(160, 100, static_cast<std::int16_t>(r));
  Coverage cov = NoCoverage();
  AddDisc(cov, 160, 100, r);
  for (int& c : cov) c = c > 0 ? 4 : 0;
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(cov, 0))) << "radius " << r;
}

INSTANTIATE_TEST_SUITE_P(Radii, BrushDiscRuns, ::testing::Values(0, 1, 2, 3, 4, 8));

// Traced from the radius-8 table: (100, 92) is row dy = -8, covered by half-widths 0, 1 and 2,
// hence 3; (98, 108) is reached only by half-width 2, hence 1.
TEST(BrushDiscByHand, RadiusEight) {
  // Centre row +2 over 17 pixels; row 7 +2 over x-3..x+3 and +1 at x-4, x+4;
  // row 8 +3 at x, +2 at x-1, x+1, +1 at x-2, x+2.
  TestPc t;
  GlowDisc(100, 100, 8, 1);
  EXPECT_EQ(At(92, 100), 2);
  EXPECT_EQ(At(108, 100), 2);
  EXPECT_EQ(At(91, 100), 0);
  EXPECT_EQ(At(100, 94), 1);
  EXPECT_EQ(At(95, 94), 1);
  EXPECT_EQ(At(94, 94), 0);
  EXPECT_EQ(At(97, 93), 2);
  EXPECT_EQ(At(96, 107), 1);
  EXPECT_EQ(At(95, 107), 0);
  EXPECT_EQ(At(100, 92), 3);
  EXPECT_EQ(At(101, 108), 2);
  EXPECT_EQ(At(98, 108), 1);
  EXPECT_EQ(At(97, 108), 0);
  EXPECT_EQ(At(100, 91), 0);
}

// --- The tint rule ----------------------------------------------------------------------

struct TintCase {
  std::int16_t offset;
  std::uint8_t present;
  std::uint8_t expected;
};
void PrintTo(const TintCase& c, std::ostream* os) { *os << "offset" << c.offset << "_present" << int(c.present); }

class BrushTint : public ::testing::TestWithParam<TintCase> {};

// Only colours 0..3 move, by the offset modulo 256: offset -1 turns 0 into 255, offset 254 turns 3
// into 1; colours 4 and up stay as they are.
TEST_P(BrushTint, OnlyBackdropColoursMove) {
  TestPc t;
  const TintCase& c = GetParam();
  TintOffset = c.offset;
  Set(50, 60, c.present);
  TintSpan(50, 50, 60);
  EXPECT_EQ(At(50, 60), c.expected);
  TintSpan(50, 50, 60);  // stamping again changes nothing once tinted
  // A result in 0..3 is still a backdrop colour and would be tinted again, so the repeat is only
  // checked for results above 3.
  if (c.expected > 3) {
    EXPECT_EQ(At(50, 60), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrushTint,
                         ::testing::Values(TintCase{4, 0, 4}, TintCase{4, 1, 5}, TintCase{4, 2, 6}, TintCase{4, 3, 7},
                                           TintCase{4, 4, 4}, TintCase{4, 7, 7}, TintCase{4, 255, 255},
                                           TintCase{8, 2, 10}, TintCase{12, 0, 12}, TintCase{12, 3, 15},
                                           TintCase{-1, 0, 255}, TintCase{254, 3, 1}));

// --- The walk -------------------------------------------------------------------------------

using Points = std::vector<std::pair<int, int>>;

// Records every point StepToward visits, both ends included; the cap of 1000 ends a walk that
// never arrives instead of hanging the test.
Points Walk(std::int16_t x, std::int16_t y, std::int16_t x2, std::int16_t y2) {
  Points seen{{x, y}};
  while (x != x2 || y != y2) {
    StepToward(x, y, x2, y2);
    seen.emplace_back(x, y);
    if (seen.size() > 1000) break;
  }
  return seen;
}

// Both coordinates move one step toward the target until one matches, then only the other moves:
// (0,0) to (10,3) takes three diagonal steps, then seven straight ones.
TEST(BrushStepToward, DiagonalFirstThenStraight) {
  EXPECT_EQ(Walk(0, 0, 10, 3),
            (Points{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3}}));
  EXPECT_EQ(Walk(5, 5, 2, 9), (Points{{5, 5}, {4, 6}, {3, 7}, {2, 8}, {2, 9}}));
  EXPECT_EQ(Walk(3, 8, 3, 4), (Points{{3, 8}, {3, 7}, {3, 6}, {3, 5}, {3, 4}}));
  EXPECT_EQ(Walk(7, 7, 7, 7), (Points{{7, 7}}));
}

// A disc is stamped at each of the eleven walk points; with radius 1 neighbouring stamps overlap,
// so their counts add up.
TEST(BrushGlowStroke, StampsEveryPointOfTheWalkBothEndsIncluded) {
  TestPc t;
  BrushRadius = 1;
  GlowMode = 1;
  GlowStroke(20, 20, 30, 23);
  Coverage cov = NoCoverage();
  for (auto [x, y] : Walk(20, 20, 30, 23)) AddDisc(cov, x, y, 1);
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(cov, 0)));
}

// Three points make two strokes; (50, 40) ends the first and starts the second, so it is stamped
// twice, and the screen must match only the map that counts it twice.
TEST(BrushGlowStroke, AChainStampsItsJointTwice) {
  TestPc t;
  BrushRadius = 2;
  GlowMode = 1;
  constexpr auto kChain = Chain({{40, 40}, {50, 40}, {50, 48}});
  static_assert(kChain.size() == 2);
  GlowStrokeList(kChain);

  Coverage once = NoCoverage();  // every point of both walks, the joint once
  for (auto [x, y] : Walk(40, 40, 50, 40)) AddDisc(once, x, y, 2);
  // The second walk starts one step past the joint so that this map counts the joint once.
  for (auto [x, y] : Walk(50, 41, 50, 48)) AddDisc(once, x, y, 2);
  Coverage twice = once;
  AddDisc(twice, 50, 40, 2);
  EXPECT_FALSE(SameScreen(t.pc.vram, Raised(once, 0)));
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(twice, 0)));
}

// Join appends the second chain's segments after the first's, giving 2 + 1 = 3 segments, each with
// its x1, y1, x2, y2.
TEST(BrushGlowStroke, JoinKeepsTheChainsInOrder) {
  constexpr auto kList = Join(Chain({{1, 2}, {3, 4}, {5, 6}}), Chain({{7, 8}, {9, 10}}));
  static_assert(kList.size() == 3);
  EXPECT_EQ(kList[0].x1, 1);
  EXPECT_EQ(kList[1].x2, 5);
  EXPECT_EQ(kList[1].y2, 6);
  EXPECT_EQ(kList[2].x1, 7);
  EXPECT_EQ(kList[2].y2, 10);
}

// --- Pace and the quit check ---------------------------------------------------------------

TEST(BrushTintStroke, WaitsTenMillisecondsPerStepAndNotAfterTheFirstStamp) {
  TestPc t;
  BrushRadius = 0;  // only the walk, the waits and the quit check
  const Nanos t0 = t.pc.Now();
  // The walk from (0,0) to (10,3) has ten steps after the first stamp; at 10 ms each that is 100
  // ms, with under 1 ms allowed on top.
  TintStroke(0, 0, 10, 3);
  const Nanos walked = t.pc.Now() - t0;
  EXPECT_GE(walked, 100 * kNanosPerMilli);
  EXPECT_LT(walked, 101 * kNanosPerMilli);

  const Nanos t1 = t.pc.Now();
  // A zero-length stroke has only the first stamp, so it must not wait at all.
  TintStroke(5, 5, 5, 5);
  EXPECT_LT(t.pc.Now() - t1, kNanosPerMilli);
}

// Even a hundred steps of glow stroke must take under a millisecond on the test clock.
TEST(BrushGlowStroke, NeverWaits) {
  TestPc t;
  BrushRadius = 0;
  const Nanos t0 = t.pc.Now();
  GlowStroke(0, 0, 100, 0);
  EXPECT_LT(t.pc.Now() - t0, kNanosPerMilli);
}

// ch and scan are the pressed key's character and scan code; ends says whether the stroke must end
// the run with exit code 0.
struct QuitCase {
  std::uint8_t ch, scan;
  bool ends;
  friend void PrintTo(const QuitCase& c, std::ostream* os) { *os << int(c.ch) << "," << int(c.scan); }
};

class BrushStrokeQuit : public ::testing::TestWithParam<QuitCase> {};

// code is 0 when the stroke ended the run and nullopt when it returned; a key that does not quit
// must still be taken from the keyboard, and (10, 10) must already be drawn either way.
TEST_P(BrushStrokeQuit, EveryStrokeEndsWithTheQuitCheck) {
  for (bool tint : {false, true}) {
    TestPc t;
    BrushRadius = 2;
    TintOffset = 4;
    t.pc.keyboard().Press(GetParam().ch, GetParam().scan);
    const auto code = ExitCodeOf([&] {
      if (tint) {
        TintStroke(10, 10, 12, 10);
      } else {
        GlowStroke(10, 10, 12, 10);
      }
    });
    if (GetParam().ends) {
      EXPECT_EQ(code, 0) << (tint ? "tint" : "glow");
    } else {
      EXPECT_EQ(code, std::nullopt) << (tint ? "tint" : "glow");
      EXPECT_FALSE(t.pc.keyboard().Waiting()) << "the key is read and thrown away";
    }
    EXPECT_NE(At(10, 10), 0) << "the stroke is drawn before the check";
  }
}

// Esc is matched by its character, Alt-X by scan code with character 0; the letter a and F1 must
// not end the run.
INSTANTIATE_TEST_SUITE_P(Keys, BrushStrokeQuit,
                         ::testing::Values(QuitCase{kEsc, 1, true}, QuitCase{0, kScanAltX, true},
                                           QuitCase{'a', 30, false}, QuitCase{0, kScanF1, false}));

}  // namespace
}  // namespace spindrel::testing
