#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/vga.h"
#include "scenes/opening/strokes.h"
#include "scenes/opening/title_scene.h"
#include "scenes/shared/glow_brush.h"
#include "tests/support/disc_coverage.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

using Chains = std::vector<std::vector<std::pair<int, int>>>;

// The words as chains of points, each pair of neighbours one stroke.
const Chains kOne = {
    {{86, 58},
     {69, 64},
     {61, 74},
     {57, 88},
     {58, 102},
     {66, 111},
     {79, 121},
     {92, 123},
     {108, 116},
     {115, 106},
     {117, 86},
     {116, 70},
     {102, 59},
     {91, 56},
     {86, 57}},
    {{142, 120}, {141, 57}, {190, 117}, {189, 55}},
    {{251, 54}, {208, 53}, {210, 84}, {250, 84}, {211, 83}, {211, 115}, {253, 118}},
};
const Chains kThree = {
    {{7, 51}, {57, 51}, {29, 50}, {29, 102}},
    {{78, 51}, {78, 51}, {77, 104}, {78, 76}, {105, 76}, {108, 50}, {109, 103}},
    {{135, 100}, {133, 49}, {158, 48}, {167, 60}, {162, 76}, {134, 77}, {147, 77}, {168, 98}},
    {{190, 49}, {224, 49}, {190, 48}, {190, 70}, {223, 69}, {191, 68}, {191, 102}, {221, 98}},
    {{249, 48}, {282, 48}, {250, 48}, {252, 68}, {285, 71}, {252, 68}, {253, 102}, {280, 102}},
};

struct Card {
  const char* name;
  void (*walk)();
  const Chains* chains;
  int strokes;
};

void PrintTo(const Card& c, std::ostream* os) { *os << c.name; }

// Every stamp of every stroke: both ends, so each joint twice.
Coverage CardCoverage(const Chains& chains, int r) {
  Coverage cov = NoCoverage();
  for (const auto& chain : chains) {
    for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
      int x = chain[k].first, y = chain[k].second;
      const int x2 = chain[k + 1].first, y2 = chain[k + 1].second;
      for (;;) {
        AddDisc(cov, x, y, r);
        if (x == x2 && y == y2) break;
        x += (x2 > x) - (x2 < x);
        y += (y2 > y) - (y2 < y);
      }
    }
  }
  return cov;
}

class NumberCard : public ::testing::TestWithParam<Card> {
 protected:
  void SetUp() override {
    BrushRadius = 8;
    ColorFloor = 8;
    GlowFloorOn = 0;
    GlowMode = 1;
  }
  TestPc t;
};

TEST_P(NumberCard, StampsExactlyTheWalkOfItsStrokes) {
  // With radius 1 each stamp is a small plus sign, so every point of every
  // walk, and how often it was stamped, shows in the picture.
  std::size_t strokes = 0;
  for (const auto& chain : *GetParam().chains) strokes += chain.size() - 1;
  ASSERT_EQ(strokes, static_cast<std::size_t>(GetParam().strokes));
  BrushRadius = 1;
  GetParam().walk();
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(CardCoverage(*GetParam().chains, 1), 0)));
}

TEST_P(NumberCard, AddThenSubtractLeavesEveryPixelZero) {
  const std::uint64_t dac = t.pc.dacVersion();
  GetParam().walk();
  const auto drawn = std::count_if(t.pc.vram.begin(), t.pc.vram.end(), [](std::uint8_t c) { return c != 0; });
  EXPECT_GT(drawn, 3000) << "the word is drawn";
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(CardCoverage(*GetParam().chains, 8), 0)));
  EXPECT_LT(*std::max_element(t.pc.vram.begin(), t.pc.vram.end()), 140) << "overlaps stay below the wrap";

  GlowMode = 0;
  GetParam().walk();
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(NoCoverage(), 0)));
  EXPECT_EQ(t.pc.dacVersion(), dac) << "the cards upload no palette";
}

INSTANTIATE_TEST_SUITE_P(Words, NumberCard,
                         ::testing::Values(Card{"One", &StrokeWordOne, &kOne, 23},
                                           Card{"Three", &StrokeWordThree, &kThree, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NumberCardThree, FirstStampWrapsOntoTheEndsOfTheRowsAbove) {
  TestPc t;
  BrushRadius = 8;
  GlowFloorOn = 0;
  GlowMode = 1;
  StrokeWordThree();
  // x = -1 on rows 49..53 is the last pixel of rows 48..52; row 51 is the
  // centre row of that disc.
  EXPECT_EQ(t.pc.vram[OffsetOf(319, 47)], 0);
  EXPECT_EQ(t.pc.vram[OffsetOf(319, 48)], 1);
  EXPECT_EQ(t.pc.vram[OffsetOf(319, 49)], 1);
  EXPECT_EQ(t.pc.vram[OffsetOf(319, 50)], 2);
  EXPECT_EQ(t.pc.vram[OffsetOf(319, 51)], 1);
  EXPECT_EQ(t.pc.vram[OffsetOf(319, 52)], 1);
  EXPECT_EQ(t.pc.vram[OffsetOf(319, 53)], 0);
  GlowMode = 0;
  StrokeWordThree();
  for (int y = 48; y <= 52; ++y) EXPECT_EQ(t.pc.vram[OffsetOf(319, y)], 0) << "row " << y;
}

TEST(NumberCardThree, ZeroLengthStrokeStampsItsPointTwiceWithTheNext) {
  TestPc t;
  BrushRadius = 1;
  GlowMode = 1;
  StrokeWordThree();
  // (78,51): once as the zero-length stroke, once as the start of the next;
  // a radius-1 stamp raises its centre by 2. No other stamp reaches it.
  EXPECT_EQ(t.pc.vram[OffsetOf(78, 51)], 4);
  EXPECT_EQ(t.pc.vram[OffsetOf(78, 50)], 2);
}

}  // namespace
}  // namespace spindrel::testing
