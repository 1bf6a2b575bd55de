/*
 * Checks DrawLine through the PlotProc hook, which receives each point. A recording plot shows the
 * exact points, start included and end point left out. PlotSolid and PlotIncrement show the same
 * rule in the frame buffer. IntSqrt is checked against rounded std::sqrt over every 16-bit input.
 */
#include "core/lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/vga.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

// Record gets no context, so it appends to this global, which each case clears first.
std::vector<std::pair<int, int>> g_plotted;
void Record(std::int16_t x, std::int16_t y, std::uint8_t) { g_plotted.emplace_back(x, y); }

struct LineCase {
  int x1, y1, x2, y2;
  std::vector<std::pair<int, int>> points;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.x1 << "_" << c.y1 << "_to_" << c.x2 << "_" << c.y2; }

class DrawLineTest : public ::testing::TestWithParam<LineCase> {};

// PlotProc is set before drawing, so DrawLine hands each point to Record instead of writing
// pixels.
TEST_P(DrawLineTest, PlotsItsPointsWithoutTheEndPoint) {
  TestPc t;
  const LineCase& c = GetParam();
  g_plotted.clear();
  PlotProc = &Record;
  DrawLine(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1), static_cast<std::int16_t>(c.x2),
           static_cast<std::int16_t>(c.y2), 1);
  EXPECT_EQ(g_plotted, c.points);
}

// (0, 0) to (3, 1) plots three points and never (3, 1). Reversed, the line starts at (3, 1). A
// zero-length line plots nothing, and an end at x = -1 stops at x = 0.
INSTANTIATE_TEST_SUITE_P(Lines, DrawLineTest,
                         ::testing::Values(LineCase{0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}}},
                                           LineCase{3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}}},
                                           LineCase{0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
                                           LineCase{0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}}},
                                           LineCase{0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
                                           LineCase{10, 0, 10, 5, {{10, 0}, {10, 1}, {10, 2}, {10, 3}, {10, 4}}},
                                           LineCase{5, 5, 5, 5, {}}, LineCase{2, 2, -1, 2, {{2, 2}, {1, 2}, {0, 2}}}));

// The end point is excluded, so ending at x = 320 fills exactly columns 0 to 319 of row 7 and
// nothing of row 8.
TEST(DrawLine, AFullRowEndsAtColumn320) {
  TestPc t;
  PlotProc = &PlotSolid;
  DrawLine(0, 7, 320, 7, 5);
  for (int x = 0; x < 320; ++x) EXPECT_EQ(GetPixel(static_cast<std::int16_t>(x), 7), 5) << x;
  for (int x = 0; x < 320; ++x) EXPECT_EQ(GetPixel(static_cast<std::int16_t>(x), 8), 0) << x;
}

// The colour 99 is ignored and each plotted pixel goes up by 1 modulo 256. Pixel 1 goes 255, 0, 1,
// and x = 3 is the excluded end, so it stays 0.
TEST(PlotIncrement, RaisesEachPixelAndWrapsAt256) {
  TestPc t;
  PlotProc = &PlotIncrement;
  PutPixel(1, 0, 255);
  DrawLine(0, 0, 3, 0, 99);
  DrawLine(0, 0, 3, 0, 99);
  EXPECT_EQ(GetPixel(0, 0), 2);
  EXPECT_EQ(GetPixel(1, 0), 1) << "255 becomes 0, then 1";
  EXPECT_EQ(GetPixel(2, 0), 2);
  EXPECT_EQ(GetPixel(3, 0), 0);
}

// Nearest rounding: 6 gives 2 (2.449), 7 gives 3 (2.646), 65535 gives 256 (255.998). Integer n
// never has a root exactly halfway, so lround meets no ties.
TEST(IntSqrt, RoundsToTheNearestInteger) {
  const std::pair<int, int> cases[] = {{0, 0},  {1, 1},  {2, 1},  {3, 2},  {6, 2},      {7, 3},
                                       {12, 3}, {13, 4}, {72, 8}, {73, 9}, {65535, 256}};
  TestPc t;
  for (auto [n, root] : cases) EXPECT_EQ(IntSqrt(static_cast<std::uint16_t>(n)), root) << n;
  for (int n = 0; n < 65536; ++n) {
    const double exact = std::sqrt(static_cast<double>(n));
    ASSERT_EQ(IntSqrt(static_cast<std::uint16_t>(n)), static_cast<int>(std::lround(exact))) << n;
  }
}

}  // namespace
}  // namespace spindrel::testing
