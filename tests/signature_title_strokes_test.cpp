// The lettering tables of the signature and the title: their strokes, chains,
// extents, and where every disc of their walks lands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scenes/opening/signature_strokes.h"
#include "scenes/opening/strokes.h"
#include "scenes/opening/title_strokes.h"
#include "tests/support/disc_coverage.h"

namespace spindrel::testing {
namespace {

// Columns left..right, rows top..bottom, inclusive.
struct Box {
  // Bounds are inclusive on all four sides, so kScreen holds (319,199) but not (320,0).
  int left, top, right, bottom;
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

constexpr Box kScreen = {0, 0, 319, 199};
// Fields the title's lettering is confined to or kept out of; kLowerLeftField and kUpperLeftStrip
// share row 140.
constexpr Box kLowerLeftField = {0, 140, 189, 199};
constexpr Box kUpperLeftStrip = {0, 125, 109, 140};
constexpr Box kLowerRightField = {180, 137, 309, 199};

// One lettering table together with the facts the parameterised test checks against it.
struct TableCase {
  const char* name;
  StrokeList strokes;
  std::vector<int> chains;  // strokes in each chain, in order
  Box extent;               // of the stroke end points
  int radius;
  std::vector<Box> within;   // every covered pixel lies in one of these...
  std::vector<Box> clearOf;  // ...and in none of these
};

// Lets gtest name a failing parameter by its table name rather than printing the struct's bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

// A new chain begins where a stroke does not start at the previous end.
std::vector<int> ChainLengths(StrokeList strokes) {
  std::vector<int> chains;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    // The first stroke always opens a chain. For example, (0,0)-(5,0), (5,0)-(5,5), (9,9)-(9,12)
    // gives {2,1}, and an empty list gives no chains.
    const bool joined = i > 0 && strokes[i].x1 == strokes[i - 1].x2 && strokes[i].y1 == strokes[i - 1].y2;
    if (joined) {
      ++chains.back();
    } else {
      chains.push_back(1);
    }
  }
  return chains;
}

Box EndPointExtent(StrokeList strokes) {
  // The box is seeded from the first stroke's start, so the list needs at least one stroke.
  Box b = {strokes[0].x1, strokes[0].y1, strokes[0].x1, strokes[0].y1};
  for (const Stroke& s : strokes) {
    // int{} widens each coordinate so that every element of the initializer list has the same type
    // for std::min and std::max.
    b.left = std::min({b.left, int{s.x1}, int{s.x2}});
    b.right = std::max({b.right, int{s.x1}, int{s.x2}});
    b.top = std::min({b.top, int{s.y1}, int{s.y2}});
    b.bottom = std::max({b.bottom, int{s.y1}, int{s.y2}});
  }
  return b;
}

// The first covered pixel of the walks that breaks the case's rules, or "".
std::string FirstStrayPixel(const TableCase& c) {
  // Walks each stroke the way ModelSignature does: a disc at the start, then one at every step up
  // to and including the end point.
  for (const Stroke& s : c.strokes) {
    std::int16_t x = s.x1, y = s.y1;
    for (;;) {
      // DiscRuns gives rows of half-widths at a vertical distance dy, and each row is mirrored
      // above and below the centre.
      for (const RunRow& row : DiscRuns(c.radius)) {
        for (int h : row.halfWidths) {
          for (int px = x - h; px <= x + h; ++px) {
            for (int py : {y - row.dy, y + row.dy}) {
              const bool in = std::any_of(c.within.begin(), c.within.end(), [&](Box b) { return b.Holds(px, py); });
              const bool hit = std::any_of(c.clearOf.begin(), c.clearOf.end(), [&](Box b) { return b.Holds(px, py); });
              // A pixel is stray if no within box holds it or any clearOf box does.
              if (!in || hit) {
                return "(" + std::to_string(px) + "," + std::to_string(py) + ") of the disc at (" + std::to_string(x) +
                       "," + std::to_string(y) + ")";
              }
            }
          }
        }
      }
      // The check comes after the disc is tested, so the end point's disc is checked before the
      // walk stops.
      if (x == s.x2 && y == s.y2) break;
      StepToward(x, y, s.x2, s.y2);
    }
  }
  return "";
}

class LetteringTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(LetteringTable, KeepsItsStrokesChainsExtentAndField) {
  const TableCase& c = GetParam();
  int total = 0;
  for (int n : c.chains) total += n;
  EXPECT_EQ(static_cast<int>(c.strokes.size()), total);
  EXPECT_EQ(ChainLengths(c.strokes), c.chains);
  // Compared one field at a time because Box defines no equality operator.
  const Box e = EndPointExtent(c.strokes);
  EXPECT_EQ(e.left, c.extent.left);
  EXPECT_EQ(e.right, c.extent.right);
  EXPECT_EQ(e.top, c.extent.top);
  EXPECT_EQ(e.bottom, c.extent.bottom);
  // An empty string means every pixel of every disc kept to the case's boxes.
  EXPECT_EQ(FirstStrayPixel(c), "");
}

// For TitleWord, the within box is its end-point extent widened by the radius of 4: 30-4=26,
// 22-4=18, 269+4=273, 130+4=134.
INSTANTIATE_TEST_SUITE_P(
    SignatureAndTitle, LetteringTable,
    ::testing::Values(TableCase{"SignatureNameLine1",
                                SignatureNameLine1,
                                {19, 6, 7, 10, 1, 1, 1, 1, 1, 12, 1, 10, 1, 13},
                                {4, 15, 263, 81},
                                3,
                                {kScreen},
                                {}},
                      TableCase{"SignatureNameLine2", SignatureNameLine2, {27}, {109, 96, 242, 141}, 3, {kScreen}, {}},
                      TableCase{"SignaturePresents",
                                SignaturePresents,
                                {9, 5, 8, 10, 7, 7, 5, 1, 3, 5, 1, 1, 1},
                                {17, 160, 196, 190},
                                2,
                                {kScreen},
                                {}},
                      TableCase{"TitleWord",
                                TitleWord,
                                {89},
                                {30, 22, 269, 130},
                                4,
                                {{26, 18, 273, 134}},
                                {kLowerLeftField, kUpperLeftStrip, kLowerRightField}},
                      TableCase{"TitleLowerLeft",
                                TitleLowerLeft,
                                {20, 9, 11, 8},
                                {10, 130, 147, 192},
                                4,
                                {kLowerLeftField, kUpperLeftStrip},
                                {}},
                      TableCase{"TitleLowerRight",
                                TitleLowerRight,
                                {1, 1, 1, 3, 6, 6, 3, 1, 4, 9},
                                {195, 140, 280, 192},
                                3,
                                {kLowerRightField},
                                {}}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// The title's third group is two lines of letters: its first four chains
// ("in") lie on rows 140..162, the rest ("VGA" and its line) on rows 169..192.
TEST(LetteringTable, TitleLowerRightIsTwoLines) {
  const std::vector<int> chains = ChainLengths(TitleLowerRight);
  // The first four chains are 1+1+1+3, so the first line is the first 6 strokes and the rest form
  // the second line.
  const int firstLine = chains[0] + chains[1] + chains[2] + chains[3];
  // first() and subspan() split the same list at that count, so no stroke falls in both halves.
  const Box top = EndPointExtent(StrokeList(TitleLowerRight).first(firstLine));
  const Box bottom = EndPointExtent(StrokeList(TitleLowerRight).subspan(firstLine));
  EXPECT_EQ(top.top, 140);
  EXPECT_EQ(top.bottom, 162);
  EXPECT_EQ(bottom.top, 169);
  EXPECT_EQ(bottom.bottom, 192);
}

}  // namespace
}  // namespace spindrel::testing
