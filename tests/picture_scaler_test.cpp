// Scaling the picture in memory: which points each window pixel takes, and
// the pixels that come out.
#include <gtest/gtest.h>

#include <vector>

#include "picture/scaler.h"

namespace spindrel::picture {
namespace {

// Taps gives one tap per destination pixel: source points a and b with a weight in 0..255, where
// weight 0 takes point a alone and any other weight mixes a with its right neighbour b. Nearest
// never mixes, sharp mixes at most one pixel per seam between source points, linear mixes nearly
// everywhere, and sharp when shrinking must equal linear.
TEST(WindowScaler, TapsPerFilter) {
  struct Case {
    const char* name;
    int src, dst;
    Filter filter;
    // An upper bound on mixed pixels; -1 asks instead for the taps to equal the linear filter's.
    int blended;  // destination pixels that mix two points
  };
  const Case cases[] = {
      {"nearest, 3 times", 320, 960, Filter::kNearest, 0},
      {"sharp, exactly 3 times: no mixing", 320, 960, Filter::kSharp, 0},
      {"sharp, 3.6 times: one mixed pixel per seam at most", 200, 720, Filter::kSharp, 199},
      {"linear, 3.6 times: mixing everywhere but the ends", 200, 720, Filter::kLinear, 720 - 2},
      {"sharp, smaller than the picture: as linear", 720, 640, Filter::kSharp, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto taps = PictureScaler::Taps(c.src, c.dst, c.filter);
    ASSERT_EQ(static_cast<int>(taps.size()), c.dst);
    int blended = 0;
    int previous = 0;
    for (const auto& t : taps) {
      EXPECT_GE(t.a, 0);
      EXPECT_LT(t.b, c.src);
      // Point a never decreases, so the taps walk the source from left to right.
      EXPECT_GE(t.a, previous);  // in order
      EXPECT_TRUE(t.weight == 0 ? t.a == t.b : t.b == t.a + 1);
      EXPECT_GE(t.weight, 0);
      EXPECT_LT(t.weight, 256);
      blended += t.weight != 0 ? 1 : 0;
      previous = t.a;
    }
    if (c.blended >= 0) {
      EXPECT_LE(blended, c.blended);
      if (c.filter == Filter::kNearest || c.blended == 0) {
        EXPECT_EQ(blended, 0);
      }
      if (c.filter == Filter::kLinear) {
        // The lower bound leaves room for up to 20 weight-0 pixels besides the two ends.
        EXPECT_GE(blended, c.blended - 20);
      }
    } else {
      // Only a and weight are compared: once a matches, the weight check above fixes b.
      EXPECT_EQ(taps.size(), PictureScaler::Taps(c.src, c.dst, Filter::kLinear).size());
      for (std::size_t i = 0; i < taps.size(); ++i) {
        const auto lin = PictureScaler::Taps(c.src, c.dst, Filter::kLinear)[i];
        EXPECT_EQ(taps[i].a, lin.a);
        EXPECT_EQ(taps[i].weight, lin.weight);
      }
    }
    // The first and last taps reach the source's first and last points, so neither edge of the
    // picture is dropped.
    EXPECT_EQ(taps.front().a, 0);
    EXPECT_EQ(taps.back().b, c.src - 1);
  }
}

// mix has 0x7F in both the red and the blue channel, about half of 0xFF, as a half weight between
// red and blue yields.
TEST(WindowScaler, ScalesPixels) {
  const std::uint32_t red = 0xFFFF0000, blue = 0xFF0000FF, mix = 0xFF7F007F;
  // A 2 x 2 picture: red, blue / blue, red.
  const std::vector<std::uint32_t> src{red, blue, blue, red};
  struct Case {
    const char* name;
    int dstW, dstH;
    Filter filter;
    std::vector<std::uint32_t> want;
  };
  const Case cases[] = {
      {"nearest 2x", 4, 2, Filter::kNearest, {red, red, blue, blue, blue, blue, red, red}},
      {"sharp 1.5x: the middle column mixes", 3, 2, Filter::kSharp, {red, mix, blue, blue, mix, red}},
      {"sharp 2x in rows, 1x in columns", 2, 4, Filter::kSharp, {red, blue, red, blue, blue, red, blue, red}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureScaler s;
    // ConfiguredFor must report true for exactly the arguments Configure was given.
    s.Configure(2, 2, c.dstW, c.dstH, c.filter);
    EXPECT_TRUE(s.ConfiguredFor(2, 2, c.dstW, c.dstH, c.filter));
    // Destination rows wider than the picture: the rest is left alone.
    const int pitch = c.dstW + 3;
    // Every destination word starts as 0x12345678, so any word Scale does not write keeps that
    // value.
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(pitch) * c.dstH, 0x12345678);
    s.Scale(src.data(), 2, dst.data(), pitch);
    std::vector<std::uint32_t> got;
    for (int y = 0; y < c.dstH; ++y) {
      for (int x = 0; x < c.dstW; ++x) got.push_back(dst[y * pitch + x]);
      // The first word past each row's dstW columns must still hold the fill.
      EXPECT_EQ(dst[y * pitch + c.dstW], 0x12345678u);
    }
    EXPECT_EQ(got, c.want);
  }
}

// Scale without a dirty list redraws every row as one band {0, 9}. With one byte per source row
// marking a change, it returns bands of destination rows, each from first up to but not including
// end; each case expects one band holding exactly the rows whose tap reads the changed source row.
TEST(WindowScaler, RedrawsOnlyTheRowsMadeFromChangedRows) {
  // 4 rows of 1 point shown 2 x 9 rows, sharp: each point takes 2 or 3
  // rows, and the rows on a seam mix two points.
  const std::vector<std::uint32_t> src{0xFF000000, 0xFF404040, 0xFF808080, 0xFFC0C0C0};
  PictureScaler s;
  s.Configure(1, 4, 2, 9, Filter::kSharp);
  std::vector<std::uint32_t> full(2 * 9, 0);
  const auto all = s.Scale(src.data(), 1, full.data(), 2);
  EXPECT_EQ(all, (std::vector<PictureScaler::Band>{{0, 9}}));

  // The row taps for 4 to 9 rows, sharp, tell which destination rows read each source row.
  const auto taps = PictureScaler::Taps(4, 9, Filter::kSharp);
  for (int changed = 0; changed < 4; ++changed) {
    SCOPED_TRACE(changed);
    std::vector<std::uint8_t> dirty(4, 0);
    dirty[changed] = 1;
    std::vector<std::uint32_t> dst(2 * 9, 0x12345678);
    const auto bands = s.Scale(src.data(), 1, dst.data(), 2, dirty.data());
    ASSERT_EQ(bands.size(), 1u);
    for (int y = 0; y < 9; ++y) {
      const bool fromChanged = taps[y].a == changed || taps[y].b == changed;
      EXPECT_EQ(y >= bands[0].first && y < bands[0].end, fromChanged) << y;
      // Rows written are as in the full picture; the others are untouched.
      EXPECT_EQ(dst[y * 2], fromChanged ? full[y * 2] : 0x12345678u) << y;
    }
  }
}

}  // namespace
}  // namespace spindrel::picture
