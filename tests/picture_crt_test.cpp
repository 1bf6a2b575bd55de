// The CRT look: the filter against an independent model of its definitions
// in doubles, every kernel against the scalar one, the light of flat
// fields, the evenness of the lines, partial redraws, and the adaptive
// choice at its boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "picture/crt_filter.h"
#include "picture/crt_look.h"

namespace spindrel::picture {
namespace {

// --- The model: the definitions of crt_look.h / crt_filter.h in doubles ---------------

double Decode(int level) {
  static const std::array<double, 256> light = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      t[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return light[level];
}

double Encode(double light) {
  const double v = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
  return 255 * v;
}

double Cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The horizontal weight of source point j in output column x: the unit
// step [j, j + 1) blurred by a Gaussian, averaged over the column's
// footprint, integrated by Simpson's rule.
double ModelTap(int srcW, int dstW, int x, int j) {
  const double sigma = srcW / 720.0 / 3;
  const double a = static_cast<double>(x) * srcW / dstW;
  const double b = static_cast<double>(x + 1) * srcW / dstW;
  const auto f = [&](double u) { return Cdf((u - j) / sigma) - Cdf((u - j - 1) / sigma); };
  const int n = 64;
  const double h = (b - a) / n;
  double sum = f(a) + f(b);
  for (int i = 1; i < n; ++i) sum += (i % 2 == 1 ? 4 : 2) * f(a + i * h);
  return sum * h / 3 / (b - a);
}

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB
};

// What the model says output column x of the picture shows on row y, as
// three levels (red, green, blue) before rounding. `rowLight[r][c]` is the
// horizontal light of source row r in column x.
std::array<double, 3> ModelPixel(const Picture& src, const CrtPlan& plan, int x, int y,
                                 const std::vector<std::array<double, 3>>& rowLight) {
  const double p = plan.picture.h / 400.0;
  const double shift = plan.shifted ? 0.5 : 0.0;
  const int lines = 400 / src.height;
  const double dark = plan.shallow ? 0.30 : 0.25;
  std::array<double, 3> out{};
  for (int c = 0; c < 3; ++c) {
    double v = 0;
    for (int s = 0; s < 400; ++s) {
      const double centre = (s + 0.5) * p + shift;
      if (std::fabs(centre - (y + 0.5)) > 8 * p) continue;
      const double light = rowLight[s / lines][c];
      const double sigma = (dark + (0.5 - dark) * std::min(light, 1.0)) * p;
      v += light * p * (Cdf((y + 1 - centre) / sigma) - Cdf((y - centre) / sigma));
    }
    v = std::clamp(v, 0.0, 1.0);
    // The mask: red is channel 0 here.
    double a = 0;
    if (plan.mask == CrtMask::kMagentaGreen) {
      a = ((x % 2 == 0) == (c != 1)) ? 0.3 : -0.3;
    } else if (plan.mask == CrtMask::kRgbStripes) {
      a = x % 3 == c ? 0.5 : -0.25;
    }
    out[c] = Encode(v + a * v * (1 - v));
  }
  return out;
}

// Levels of a 32-bit pixel, red first.
std::array<int, 3> Levels(std::uint32_t p) {
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

// A test picture: blocks of random colours, a few with black and white,
// over random points.
Picture TestPicture(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  Picture p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (auto& px : p.pixels) px = 0xFF000000u | (rng() & 0xFFFFFFu);
  for (int block = 0; block < 40; ++block) {
    const int bw = 1 + static_cast<int>(rng() % (width / 4));
    const int bh = 1 + static_cast<int>(rng() % (height / 4));
    const int bx = static_cast<int>(rng() % (width - bw));
    const int by = static_cast<int>(rng() % (height - bh));
    const std::uint32_t colour = block % 5 == 0   ? 0xFF000000u
                                 : block % 5 == 1 ? 0xFFFFFFFFu
                                                  : 0xFF000000u | (rng() & 0xFFFFFFu);
    for (int y = by; y < by + bh; ++y) {
      for (int x = bx; x < bx + bw; ++x) p.pixels[static_cast<std::size_t>(y) * width + x] = colour;
    }
  }
  return p;
}

std::vector<std::uint32_t> Draw(const Picture& src, const CrtPlan& plan, const CrtKernel* kernel = nullptr) {
  CrtFilter filter(kernel);
  filter.Configure(src.width, src.height, plan);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(plan.picture.w) * plan.picture.h);
  filter.Draw(src.pixels.data(), src.width, out.data(), plan.picture.w);
  return out;
}

struct Case {
  const char* name;
  int srcW, srcH;  // 320 x 200 or 720 x 400
  int outW, outH;
  bool withMask;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"13h, 2 rows a line", 320, 200, 1067, 800, true},
    {"13h, 2.5 (1440x1080)", 320, 200, 1440, 1080, true},
    {"13h, 3, two-point mask", 320, 200, 1600, 1200, true},
    {"13h, 3.5, two-point mask", 320, 200, 1900, 1425, true},
    {"13h, 4, two-point mask", 320, 200, 2134, 1600, true},
    {"13h, 4.5, no mask", 320, 200, 2400, 1800, false},
    {"13h, 5.4, stripes", 320, 200, 2880, 2160, true},
    {"text, 2 rows a line", 720, 400, 1067, 800, true},
    {"text, 2.5", 720, 400, 1440, 1080, false},
    {"text, 3.5, two-point mask", 720, 400, 1900, 1425, true},
    {"text, 5.4, stripes", 720, 400, 2880, 2160, true},
};

class CrtLook : public ::testing::TestWithParam<Case> {};

TEST_P(CrtLook, EqualsTheModelWithinOneLevel) {
  const Case& c = GetParam();
  const CrtPlan plan = PlanCrt(c.srcW, c.srcH, Aspect::kCrt, c.outW, c.outH, c.withMask);
  ASSERT_TRUE(plan.crt);
  const Picture src = TestPicture(c.srcW, c.srcH, 7);
  const std::vector<std::uint32_t> out = Draw(src, plan);
  const int w = plan.picture.w;
  const int h = plan.picture.h;
  // Columns: both edges, and a spread in between.
  std::vector<int> columns{0, 1, 2, w - 2, w - 1};
  for (int x = 5; x < w - 2; x += w / 37) columns.push_back(x);
  int checked = 0;
  int worst = 0;
  for (int x : columns) {
    // The horizontal light of every source row in this column.
    std::vector<std::array<double, 3>> rowLight(c.srcH);
    const double sigma = c.srcW / 720.0 / 3;
    const double a = static_cast<double>(x) * c.srcW / w;
    const int j0 = std::max(0, static_cast<int>(a - 8 * sigma) - 1);
    const int j1 = std::min(c.srcW - 1, static_cast<int>(a + static_cast<double>(c.srcW) / w + 8 * sigma) + 1);
    std::vector<double> taps;
    for (int j = j0; j <= j1; ++j) taps.push_back(ModelTap(c.srcW, w, x, j));
    for (int r = 0; r < c.srcH; ++r) {
      rowLight[r] = {0, 0, 0};
      for (int j = j0; j <= j1; ++j) {
        const std::array<int, 3> level = Levels(src.pixels[static_cast<std::size_t>(r) * c.srcW + j]);
        for (int ch = 0; ch < 3; ++ch) rowLight[r][ch] += taps[j - j0] * Decode(level[ch]);
      }
    }
    for (int y = 0; y < h; y += (y < 4 || y > h - 5) ? 1 : 3) {
      const std::array<double, 3> want = ModelPixel(src, plan, x, y, rowLight);
      const std::array<int, 3> got = Levels(out[static_cast<std::size_t>(y) * w + x]);
      for (int ch = 0; ch < 3; ++ch) {
        const int off = std::abs(got[ch] - static_cast<int>(std::lround(want[ch])));
        worst = std::max(worst, off);
        EXPECT_LE(off, 1) << "column " << x << " row " << y << " channel " << ch << ": " << got[ch] << " against "
                          << want[ch];
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 3000);
}

TEST_P(CrtLook, EveryKernelGivesTheScalarKernelsBytes) {
  const Case& c = GetParam();
  const CrtPlan plan = PlanCrt(c.srcW, c.srcH, Aspect::kCrt, c.outW, c.outH, c.withMask);
  const Picture src = TestPicture(c.srcW, c.srcH, 11);
  const std::vector<std::uint32_t> reference = Draw(src, plan, &ScalarCrtKernel());
  const auto kernels = CrtKernelsHere();
  EXPECT_GE(kernels.size(), 2u) << "a vector kernel runs here";
  for (const CrtKernel* kernel : kernels) {
    SCOPED_TRACE(kernel->name);
    EXPECT_TRUE(Draw(src, plan, kernel) == reference);
  }
}

TEST_P(CrtLook, APartialRedrawEqualsAFullOne) {
  const Case& c = GetParam();
  const CrtPlan plan = PlanCrt(c.srcW, c.srcH, Aspect::kCrt, c.outW, c.outH, c.withMask);
  Picture src = TestPicture(c.srcW, c.srcH, 13);
  CrtFilter filter;
  filter.Configure(c.srcW, c.srcH, plan);
  const int w = plan.picture.w;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * plan.picture.h);
  const auto areas = filter.Draw(src.pixels.data(), c.srcW, out.data(), w, std::vector<std::uint8_t>(c.srcH, 0).data());
  ASSERT_EQ(areas, (std::vector<Rect>{{0, 0, w, plan.picture.h}})) << "the first draw is whole";
  std::mt19937 rng(5);
  for (int round = 0; round < 4; ++round) {
    // Change a few rows: the first, the last, and some in between.
    std::vector<std::uint8_t> dirty(c.srcH, 0);
    const int changed[] = {0, c.srcH - 1, static_cast<int>(rng() % c.srcH), static_cast<int>(rng() % c.srcH)};
    for (int r : changed) {
      if (round == 3 && r != changed[2]) continue;  // one row alone
      dirty[r] = 1;
      for (int x = 0; x < c.srcW; x += 1 + static_cast<int>(rng() % 5)) {
        src.pixels[static_cast<std::size_t>(r) * c.srcW + x] = 0xFF000000u | (rng() & 0xFFFFFFu);
      }
    }
    const auto drawn = filter.Draw(src.pixels.data(), c.srcW, out.data(), w, dirty.data());
    int rows = 0;
    for (const auto& a : drawn) rows += a.h;
    EXPECT_LT(rows, plan.picture.h / 2) << "only the rows the changed lines reach";
    const std::vector<std::uint32_t> whole = Draw(src, plan);
    std::size_t differ = 0;
    std::size_t firstDiffer = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      if (out[i] != whole[i] && differ++ == 0) firstDiffer = i;
    }
    ASSERT_EQ(differ, 0u) << "round " << round << ", first at row " << firstDiffer / w << " column " << firstDiffer % w;
  }
  // A few points of two rows change (a ball), and a row is flagged that did
  // not change: only a narrow area is drawn.
  std::vector<std::uint8_t> dirty(c.srcH, 0);
  const int r0 = c.srcH / 2;
  for (int r = r0; r < r0 + 2; ++r) {
    dirty[r] = 1;
    for (int x = c.srcW / 3; x < c.srcW / 3 + 3; ++x)
      src.pixels[static_cast<std::size_t>(r) * c.srcW + x] ^= 0x00FFFFFFu;
  }
  dirty[10] = 1;
  const auto drawn = filter.Draw(src.pixels.data(), c.srcW, out.data(), w, dirty.data());
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_LT(drawn[0].w, w / 20) << "only the columns the changed points reach";
  EXPECT_LE(drawn[0].x, w / 3);
  EXPECT_GE(drawn[0].x + drawn[0].w, (c.srcW / 3 + 3) * w / c.srcW);
  EXPECT_TRUE(out == Draw(src, plan));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CrtLook, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

// --- Light and evenness ----------------------------------------------------------------

// A flat field of one colour through the look: each output row's mean light
// per channel (red first), over the columns away from the edges (a whole
// number of mask periods), as the pixels show it, or (`beforeEncoding`) as
// the filter had it before the light went back to 8-bit levels.
std::vector<std::array<double, 3>> FlatRows(int srcW, int srcH, const CrtPlan& plan, std::uint32_t colour,
                                            bool beforeEncoding = false) {
  Picture src{srcW, srcH, std::vector<std::uint32_t>(static_cast<std::size_t>(srcW) * srcH, colour)};
  CrtFilter filter;
  filter.Configure(srcW, srcH, plan);
  std::vector<std::uint16_t> kept;
  filter.KeepLight(&kept);
  const int w = plan.picture.w;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * plan.picture.h);
  filter.Draw(src.pixels.data(), srcW, out.data(), w);
  std::vector<std::array<double, 3>> rows(plan.picture.h);
  const int from = 12;
  const int to = from + (w - 24) / 6 * 6;
  for (int y = 0; y < plan.picture.h; ++y) {
    std::array<double, 3> sum{};
    for (int x = from; x < to; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * w + x;
      const std::array<int, 3> level = Levels(out[at]);
      for (int c = 0; c < 3; ++c) {
        // Kept light is in the pixel's byte order: blue, green, red.
        sum[c] += beforeEncoding ? (kept[at * 3 + 2 - c] + 0.5) / 32768 : Decode(level[c]);
      }
    }
    for (int c = 0; c < 3; ++c) rows[y][c] = sum[c] / (to - from);
  }
  return rows;
}

TEST(CrtLookLight, FlatFieldsKeepTheirLight) {
  // The filter keeps a flat field's light within half a percent up to
  // level 224. Rounding each pixel to an 8-bit level then moves the mean by
  // at most the mean half step between levels (the rows of lines and of
  // gaps each round on their own: about 2% at level 16, 0.3% at 128).
  const std::uint32_t colours[] = {0xFF101010, 0xFF404040, 0xFF808080, 0xFFC0C0C0, 0xFFE0E0E0, 0xFFE02080, 0xFF30A0E0};
  for (const Case& c : kCases) {
    const CrtPlan plan = PlanCrt(c.srcW, c.srcH, Aspect::kCrt, c.outW, c.outH, c.withMask);
    for (std::uint32_t colour : colours) {
      const std::array<int, 3> level = Levels(colour);
      const auto before = FlatRows(c.srcW, c.srcH, plan, colour, true);
      const auto after = FlatRows(c.srcW, c.srcH, plan, colour, false);
      for (int ch = 0; ch < 3; ++ch) {
        const double light = Decode(level[ch]);
        double sumBefore = 0;
        double sumAfter = 0;
        double halfSteps = 0;
        for (std::size_t y = 0; y < after.size(); ++y) {
          sumBefore += before[y][ch];
          sumAfter += after[y][ch];
          // Half the step between the levels around this row's light.
          const int at = static_cast<int>(std::lround(Encode(after[y][ch])));
          halfSteps += (Decode(std::min(at + 1, 255)) - Decode(std::max(at - 1, 0))) / 4;
        }
        const double n = static_cast<double>(after.size());
        const std::string what =
            std::string(c.name) + ", colour " + std::to_string(colour & 0xFFFFFF) + ", channel " + std::to_string(ch);
        EXPECT_NEAR(sumBefore / n, light, 0.005 * light) << what << ", before encoding";
        EXPECT_NEAR(sumAfter / n, light, 0.005 * light + halfSteps / n) << what << ", in 8-bit levels";
      }
    }
  }
}

// How even the lines of a flat field are, max - min over the max, over the
// lines away from the edges: each line's light (the output rows' light
// weighted by how much of each row lies within the line's own stretch
// [s * p, (s + 1) * p)), and its brightest row (the row of its centre).
struct Evenness {
  double light = 0, peak = 0;
};

Evenness LineEvenness(const std::vector<std::array<double, 3>>& rows, const CrtPlan& plan) {
  const double p = plan.RowsPerLine();
  double lightLo = 1e9, lightHi = 0, peakLo = 1e9, peakHi = 0;
  for (int s = 8; s < 392; ++s) {
    const double a = s * p;
    const double b = (s + 1) * p;
    double light = 0;
    for (int y = static_cast<int>(a); y < static_cast<int>(std::ceil(b)); ++y) {
      light += (std::min(b, y + 1.0) - std::max(a, static_cast<double>(y))) * rows[y][1];
    }
    lightLo = std::min(lightLo, light);
    lightHi = std::max(lightHi, light);
    const double peak = rows[static_cast<int>((s + 0.5) * p + (plan.shifted ? 0.5 : 0))][1];
    peakLo = std::min(peakLo, peak);
    peakHi = std::max(peakHi, peak);
  }
  return {(lightHi - lightLo) / lightHi, (peakHi - peakLo) / peakHi};
}

TEST(CrtLookLight, LinesAreEven) {
  // At whole and half multiples every line is the same, but for the tables'
  // rounding: mode 13h's two lines of a row share one spread, rounded as a
  // whole, while a row between two rows' lines takes two (0.03% at most).
  // From 5 rows a line on, the rows fall on the lines differently from one
  // line to the next: each line's light stays within 4% of the others (so
  // far within 0.7%), and its brightest row within 5% (so far 4.2%).
  struct Even {
    int outW, outH;
    bool snapped;
  };
  const Even cases[] = {{1067, 800, true},   {1440, 1080, true},  {1600, 1200, true}, {1900, 1425, true},
                        {2134, 1600, true},  {2400, 1800, true},  {2667, 2000, true}, {2880, 2160, false},
                        {3000, 2250, false}, {3360, 2520, false}, {4000, 3000, true}};
  for (const Even& e : cases) {
    for (int srcH : {200, 400}) {
      const int srcW = srcH == 200 ? 320 : 720;
      const CrtPlan plan = PlanCrt(srcW, srcH, Aspect::kCrt, e.outW, e.outH, false);
      for (std::uint32_t colour : {0xFF101010u, 0xFF202020u, 0xFF404040u, 0xFF808080u, 0xFFC8C8C8u}) {
        const Evenness v = LineEvenness(FlatRows(srcW, srcH, plan, colour, true), plan);
        const std::string what = std::to_string(srcW) + "x" + std::to_string(srcH) + " in " +
                                 std::to_string(plan.picture.h) + " rows, level " + std::to_string(colour & 0xFF);
        EXPECT_LE(v.light, e.snapped ? 3e-4 : 0.04) << what;
        EXPECT_LE(v.peak, e.snapped ? 3e-4 : 0.05) << what;
      }
    }
  }
}

// --- The adaptive choice -------------------------------------------------------------------

TEST(CrtLookChoice, ByRowsPerLineAtEachBoundary) {
  struct Boundary {
    int height;  // of the output, wide enough for it
    bool crt;
    int rows;
    bool shifted, shallow;
  };
  const Boundary cases[] = {
      {799, false, 799, false, false},  {800, true, 800, true, true},     {999, true, 800, true, true},
      {1000, true, 1000, false, true},  {1199, true, 1000, false, true},  {1200, true, 1200, false, false},
      {1399, true, 1200, false, false}, {1400, true, 1400, false, false}, {1600, true, 1600, true, false},
      {1999, true, 1800, false, false}, {2000, true, 2000, false, false}, {2161, true, 2161, false, false},
      {2400, true, 2400, true, false},
  };
  for (int srcH : {200, 400}) {
    const int srcW = srcH == 200 ? 320 : 720;
    for (const Boundary& b : cases) {
      SCOPED_TRACE(std::to_string(srcW) + "x" + std::to_string(srcH) + " in " + std::to_string(b.height) + " rows");
      const CrtPlan plan = PlanCrt(srcW, srcH, Aspect::kCrt, 4 * b.height, b.height, true);
      EXPECT_EQ(plan.crt, b.crt);
      EXPECT_EQ(plan.picture.h, b.rows);
      EXPECT_EQ(plan.picture.w, static_cast<int>(std::lround(b.rows * 4 / 3.0)));
      EXPECT_EQ(plan.picture.x, (4 * b.height - plan.picture.w) / 2);
      EXPECT_EQ(plan.picture.y, (b.height - b.rows) / 2);
      EXPECT_EQ(plan.shifted, b.shifted);
      EXPECT_EQ(plan.shallow, b.shallow);
      EXPECT_EQ(plan.mask, !b.crt || b.shallow      ? CrtMask::kNone
                           : plan.picture.w >= 2560 ? CrtMask::kRgbStripes
                                                    : CrtMask::kMagentaGreen);
    }
  }
  // The mask by the picture's width (square pixels make mode 13h wider).
  EXPECT_EQ(PlanCrt(320, 200, Aspect::kSquare, 4000, 1599, true).mask, CrtMask::kMagentaGreen);  // 2240 wide
  EXPECT_EQ(PlanCrt(320, 200, Aspect::kSquare, 4000, 1600, true).mask, CrtMask::kRgbStripes);    // 2560 wide
  EXPECT_EQ(PlanCrt(320, 200, Aspect::kSquare, 4000, 1600, false).mask, CrtMask::kNone);
  // A narrow output limits the height.
  const CrtPlan narrow = PlanCrt(320, 200, Aspect::kCrt, 1440, 4000, true);
  EXPECT_EQ(narrow.picture, (Rect{53, 1500, 1333, 1000}));
  EXPECT_NE(CrtTooSmallNote(PlanCrt(320, 200, Aspect::kCrt, 1024, 768, true)).find("768 rows"), std::string::npos);
}

}  // namespace
}  // namespace spindrel::picture
