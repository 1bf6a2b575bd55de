#include "picture/crt_tables.h"

#include <algorithm>
#include <cmath>

namespace spindrel::picture {

namespace crt_math {
namespace {

constexpr double kLn2Hi = 6.93147180369123816490e-01;  // ln 2 in two parts: k * kLn2Hi is exact
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvSqrt2 = 0.70710678118654752440;
constexpr double kInvSqrtPi = 0.56418958354775628695;
constexpr double kInvSqrt2Pi = 0.39894228040143267794;

// erf by its Taylor series, for 0 <= x < 3.
double ErfSeries(double x) {
  const double x2 = x * x;
  double term = x;  // (-1)^n x^(2n+1) / n!
  double sum = x;
  for (int n = 1; n < 100; ++n) {
    term = -term * x2 / n;
    const double add = term / (2 * n + 1);
    sum += add;
    if (std::fabs(add) < 1e-17 * std::fabs(sum)) break;
  }
  return 2 * kInvSqrtPi * sum;
}

// erfc by its continued fraction, for x >= 3.
double ErfcFraction(double x) {
  double t = x;
  for (int k = 60; k >= 1; --k) t = x + (k / 2.0) / t;
  return Exp(-x * x) * kInvSqrtPi / t;
}

}  // namespace

double Exp(double x) {
  if (x < -745) return 0;
  const double k = std::floor(x / kLn2Hi + 0.5);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  double sum = 1;
  for (int n = 17; n >= 1; --n) sum = 1 + sum * r / n;
  return std::ldexp(sum, static_cast<int>(k));
}

double Log(double x) {
  int e = 0;
  double m = std::frexp(x, &e);  // x = m * 2^e, 0.5 <= m < 1
  if (m < kInvSqrt2) {
    m *= 2;
    --e;
  }
  const double s = (m - 1) / (m + 1);
  const double s2 = s * s;
  double sum = 0;
  for (int n = 31; n >= 1; n -= 2) sum = 1.0 / n + s2 * sum;
  return (e * kLn2Hi + 2 * s * sum) + e * kLn2Lo;
}

double Pow(double x, double y) { return x <= 0 ? 0 : Exp(y * Log(x)); }

double Erf(double x) {
  const double a = std::fabs(x);
  const double r = a < 3 ? ErfSeries(a) : 1 - ErfcFraction(a);
  return x < 0 ? -r : r;
}

double NormalMass(double a, double b) { return 0.5 * (Erf(b * kInvSqrt2) - Erf(a * kInvSqrt2)); }

double NormalCdfIntegral(double t) {
  const double cdf = 0.5 + 0.5 * Erf(t * kInvSqrt2);
  return t * cdf + kInvSqrt2Pi * Exp(-0.5 * t * t);
}

double SrgbToLinear(double level) { return level <= 0.04045 ? level / 12.92 : Pow((level + 0.055) / 1.055, 2.4); }

double LinearToSrgb(double light) { return light <= 0.0031308 ? light * 12.92 : 1.055 * Pow(light, 1 / 2.4) - 0.055; }

}  // namespace crt_math

namespace {

int FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}

int CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

int RoundToInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }

}  // namespace

const std::array<std::uint16_t, 256>& DecodeTable() {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const int light = RoundToInt(crt_math::SrgbToLinear(c / 255.0) * kLightOne);
      t[c] = static_cast<std::uint16_t>(std::min(light, kLightMax));
    }
    return t;
  }();
  return table;
}

const std::array<std::uint8_t, kEncodeSteps>& EncodeTable() {
  static const std::array<std::uint8_t, kEncodeSteps> table = [] {
    std::array<std::uint8_t, kEncodeSteps> t{};
    for (int i = 0; i < kEncodeSteps; ++i) {
      // The step holds light 2i and 2i + 1.
      const double light = (2 * i + 0.5) / kLightOne;
      t[i] = static_cast<std::uint8_t>(std::clamp(RoundToInt(crt_math::LinearToSrgb(light) * 255), 0, 255));
    }
    return t;
  }();
  return table;
}

HorizontalTaps MakeHorizontalTaps(int srcW, int dstW) {
  HorizontalTaps h;
  if (srcW <= 0 || dstW <= 0) return h;
  // In source points: output column x covers [x * srcW / dstW, (x + 1) *
  // srcW / dstW); the softening's deviation is a third of a text dot.
  const double sigma = kDotSoftness * srcW / 720.0;
  const double scale = sigma * dstW / srcW;  // sigma / (column width)
  // The light of the source points [lo, hi) over column x: the mean over the
  // column of the softened span. Offsets are exact, in 1 / dstW points.
  const auto mass = [&](std::int64_t x, std::int64_t lo, std::int64_t hi) {
    const auto g = [&](std::int64_t edge, std::int64_t at) {
      return crt_math::NormalCdfIntegral(static_cast<double>(edge * srcW - at * dstW) / (dstW * sigma));
    };
    return scale * ((g(x + 1, lo) - g(x, lo)) - (g(x + 1, hi) - g(x, hi)));
  };
  std::vector<int> first(dstW), last(dstW);
  for (int x = 0; x < dstW; ++x) {
    const double a = static_cast<double>(x) * srcW / dstW;
    const double b = static_cast<double>(x + 1) * srcW / dstW;
    first[x] = std::max(0, static_cast<int>(std::floor(a - 4 * sigma)));
    last[x] = std::min(srcW - 1, static_cast<int>(std::floor(b + 4 * sigma)));
    h.taps = std::max(h.taps, last[x] - first[x] + 1);
  }
  h.taps = std::min(h.taps, kMaxTaps);
  h.first = first;
  h.weight.assign(static_cast<std::size_t>(dstW) * h.taps, 0);
  for (int x = 0; x < dstW; ++x) {
    std::uint16_t* w = h.weight.data() + static_cast<std::size_t>(x) * h.taps;
    int sum = 0;
    int largest = 0;
    for (int t = 0; t < h.taps && first[x] + t <= last[x]; ++t) {
      const int j = first[x] + t;
      w[t] = static_cast<std::uint16_t>(RoundToInt(mass(x, j, j + 1) * (1 << kTapShift)));
      sum += w[t];
      if (w[t] > w[largest]) largest = t;
    }
    // The weights add up to the light the whole picture gives the column
    // (1 inside; less at the edges, where black lies beyond).
    const int whole = RoundToInt(mass(x, 0, srcW) * (1 << kTapShift));
    w[largest] = static_cast<std::uint16_t>(w[largest] + whole - sum);
  }
  return h;
}

LineSpreads MakeLineSpreads(int srcRows, int outRows, const CrtPlan& plan) {
  LineSpreads s;
  if (srcRows <= 0 || outRows <= 0) return s;
  const int lines = kScanLines / srcRows;  // scan lines per source row
  const double dark = plan.shallow ? kBeamDarkShallow : kBeamDark;
  const double rowsPerLine = static_cast<double>(outRows) / kScanLines;
  // Positions in 800ths of an output row: scan line n's centre is at
  // (2n + 1) * outRows (and half a row further when shifted); a beam reaches
  // two lines (4 * outRows) either side.
  const std::int64_t shift = plan.shifted ? 400 : 0;
  const auto centre = [&](int line) { return (2LL * line + 1) * outRows + shift; };
  const std::int64_t reach = 4LL * outRows;
  std::vector<std::int64_t> keys;  // per table: the first centre's place in its top row
  std::vector<int> reaches;
  s.rows.resize(srcRows);
  int span = 0;
  for (int r = 0; r < srcRows; ++r) {
    LineSpreads::Row& row = s.rows[r];
    const std::int64_t c0 = centre(r * lines);
    const std::int64_t c1 = centre(r * lines + lines - 1);
    row.top = FloorDiv(c0 - reach, 800);
    row.reach = CeilDiv(c1 + reach, 800) - row.top;
    span = std::max(span, row.reach);
    const std::int64_t key = c0 - 800LL * row.top;
    row.table = static_cast<int>(std::find(keys.begin(), keys.end(), key) - keys.begin());
    if (row.table == static_cast<int>(keys.size())) {
      keys.push_back(key);
      reaches.push_back(row.reach);
    }
  }
  s.reach = span;
  s.span = (span + kSpanStep - 1) / kSpanStep * kSpanStep;
  s.tables.assign(keys.size() * s.TableSize(), 0);
  for (std::size_t t = 0; t < keys.size(); ++t) {
    std::int16_t* knots = s.tables.data() + t * s.TableSize() + kSpanPad;
    const auto level = [&](int q, int j) -> std::int16_t& { return knots[q * s.KnotStep() + j]; };
    for (int q = 0; q < kKnots; ++q) {
      const double light = static_cast<double>(q) / (kKnots - 1);
      const double sigma800 = (dark + (kBeamBright - dark) * light) * 2.0 * outRows;  // in 800ths of a row
      for (int j = 0; j < reaches[t]; ++j) {                                          // the rows beyond stay dark
        double mass = 0;
        for (int n = 0; n < lines; ++n) {
          const std::int64_t from = 800LL * j - (keys[t] + 2LL * n * outRows);
          mass +=
              crt_math::NormalMass(static_cast<double>(from) / sigma800, static_cast<double>(from + 800) / sigma800);
        }
        // Rounded up: a kernel's step between knots rounds down, by half a
        // unit on average, which this gives back (black stays 0).
        const double exact = light * rowsPerLine * mass * kLightOne;
        level(q, j) = static_cast<std::int16_t>(q == 0 ? 0 : std::floor(exact) + 1);
      }
    }
    for (int q = 0; q + 1 < kKnots; ++q) {
      for (int j = 0; j < s.span; ++j) {
        knots[q * s.KnotStep() + s.stride() + j] = static_cast<std::int16_t>(2 * (level(q + 1, j) - level(q, j)));
      }
    }
  }
  return s;
}

std::array<std::vector<std::int16_t>, 3> MaskAmplitudes(CrtMask mask, int width, bool redFirst) {
  std::array<std::vector<std::int16_t>, 3> a;
  for (auto& channel : a) channel.assign(static_cast<std::size_t>(std::max(width, 0)), 0);
  if (mask == CrtMask::kNone) return a;
  const int red = redFirst ? 0 : 2;
  const int blue = 2 - red;
  const auto q15 = [](double v) { return static_cast<std::int16_t>(RoundToInt(v * kLightOne)); };
  for (int x = 0; x < width; ++x) {
    if (mask == CrtMask::kMagentaGreen) {
      // Magenta (red and blue up, green down), then green.
      const std::int16_t up = q15(kMaskTwoPoint);
      const std::int16_t sign = x % 2 == 0 ? 1 : -1;
      a[red][x] = static_cast<std::int16_t>(sign * up);
      a[blue][x] = static_cast<std::int16_t>(sign * up);
      a[1][x] = static_cast<std::int16_t>(-sign * up);
    } else {
      // Red, green, blue stripes.
      const int own = x % 3 == 0 ? red : x % 3 == 1 ? 1 : blue;
      for (int c = 0; c < 3; ++c) a[c][x] = c == own ? q15(2 * kMaskStripe) : q15(-kMaskStripe);
    }
  }
  return a;
}

}  // namespace spindrel::picture
