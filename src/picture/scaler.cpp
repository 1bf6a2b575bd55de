/*
 * Scales rows of 32-bit pixels using per-axis tables. Configure must run first: it builds one Tap
 * per destination column and row and detects columns that plainly repeat. Scale walks the
 * destination rows, resamples each source row it needs horizontally into one of two cached
 * buffers, then copies or blends those vertically, skipping rows whose sources are not flagged.
 */
#include "picture/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace spindrel::picture {
namespace {

// (a * (256 - w) + b * w) / 256 on each 8-bit channel, two channels at a time.
inline std::uint32_t Blend(std::uint32_t a, std::uint32_t b, int w) {
  const std::uint32_t wa = static_cast<std::uint32_t>(256 - w);
  const std::uint32_t wb = static_cast<std::uint32_t>(w);
  // Red and blue share one multiply: each 16-bit lane peaks at 255 * 256 = 65280, so neither
  // spills into the other before the shift.
  const std::uint32_t rb = (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb) >> 8) & 0x00FF00FFu;
  const std::uint32_t g = (((a & 0x0000FF00u) * wa + (b & 0x0000FF00u) * wb) >> 8) & 0x0000FF00u;
  return 0xFF000000u | rb | g;
}

// Blends two rows byte by byte (channel by channel, alpha stays 255), in a
// form the compiler turns into vector instructions.
void BlendRows(const std::uint32_t* a, const std::uint32_t* b, int w, std::uint32_t* out, int n) {
  // Alpha is blended too but stays 255, since 255 * (256 - w) + 255 * w = 255 * 256.
  const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
  const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
  auto* po = reinterpret_cast<std::uint8_t*>(out);
  const std::uint16_t wb = static_cast<std::uint16_t>(w);
  const std::uint16_t wa = static_cast<std::uint16_t>(256 - w);
  for (int i = 0; i < n * 4; ++i) {
    po[i] = static_cast<std::uint8_t>((pa[i] * wa + pb[i] * wb) >> 8);
  }
}

template <int K>
void RepeatPoints(const std::uint32_t* src, int n, std::uint32_t* out) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t v = src[i];
    for (int j = 0; j < K; ++j) out[i * K + j] = v;
  }
}

}  // namespace

std::vector<PictureScaler::Tap> PictureScaler::Taps(int src, int dst, Filter filter) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(dst, 0)));
  if (src <= 0 || dst <= 0) return taps;
  // Sharp scaling smooths between the points of the nearest-scaled picture
  // k times the size; linear is the same with k = 1.
  const int k = filter == Filter::kSharp ? std::max(1, (dst + src - 1) / src) : 1;
  const int span = src * k;
  for (int i = 0; i < dst; ++i) {
    Tap& t = taps[i];
    if (filter == Filter::kNearest) {
      // Nearest takes the source point under the pixel's centre.
      t.a = t.b = static_cast<int>((2LL * i + 1) * src / (2LL * dst));
      continue;
    }
    const double p = (i + 0.5) * span / dst - 0.5;
    int j0 = static_cast<int>(std::floor(p));
    double f = p - j0;
    // The first pixels may fall before point 0; they take point 0 alone.
    if (j0 < 0) {
      j0 = 0;
      f = 0;
    }
    const int j1 = std::min(j0 + 1, span - 1);
    t.a = std::min(j0, span - 1) / k;
    t.b = j1 / k;
    // Points inside one source pixel give a == b and no blend. A weight rounding to 256 means b
    // alone, stored as a with weight 0.
    t.weight = t.a == t.b ? 0 : static_cast<int>(std::lround(f * 256));
    if (t.weight == 0) t.b = t.a;
    if (t.weight == 256) {
      t.a = t.b;
      t.weight = 0;
    }
  }
  return taps;
}

void PictureScaler::Configure(int srcW, int srcH, int dstW, int dstH, Filter filter) {
  srcW_ = srcW;
  srcH_ = srcH;
  dstW_ = dstW;
  dstH_ = dstH;
  filter_ = filter;
  xTaps_ = Taps(srcW, dstW, filter);
  xNearest_ = std::all_of(xTaps_.begin(), xTaps_.end(), [](const Tap& t) { return t.weight == 0; });
  xRepeat_ = 0;
  // Detects plain repetition: 320 into 640 gives a = x / 2 for every x, so xRepeat_ = 2, and any
  // column breaking that pattern resets it to 0.
  if (xNearest_ && srcW > 0 && dstW % srcW == 0) {
    xRepeat_ = dstW / srcW;
    for (int x = 0; x < dstW; ++x) {
      if (xTaps_[x].a != x / xRepeat_) xRepeat_ = 0;
    }
  }
  yTaps_ = Taps(srcH, dstH, filter);
  rowA_.assign(static_cast<std::size_t>(std::max(dstW, 0)), 0);
  rowB_.assign(static_cast<std::size_t>(std::max(dstW, 0)), 0);
}

void PictureScaler::ResampleRow(const std::uint32_t* src, std::uint32_t* out) const {
  // Every point becomes xRepeat_ equal pixels; the usual factors get a loop
  // of their own, which the compiler unrolls.
  switch (xRepeat_) {
    case 1: std::memcpy(out, src, static_cast<std::size_t>(srcW_) * sizeof(std::uint32_t)); return;
    case 2: RepeatPoints<2>(src, srcW_, out); return;
    case 3: RepeatPoints<3>(src, srcW_, out); return;
    case 4: RepeatPoints<4>(src, srcW_, out); return;
    case 5: RepeatPoints<5>(src, srcW_, out); return;
    case 6: RepeatPoints<6>(src, srcW_, out); return;
    case 0: break;
    default:
      for (int i = 0; i < srcW_; ++i) {
        const std::uint32_t v = src[i];
        for (int j = 0; j < xRepeat_; ++j) *out++ = v;
      }
      return;
  }
  // Uneven unblended scaling uses one table look-up per pixel.
  if (xNearest_) {
    for (int x = 0; x < dstW_; ++x) out[x] = src[xTaps_[x].a];
    return;
  }
  for (int x = 0; x < dstW_; ++x) {
    const Tap& t = xTaps_[x];
    out[x] = t.weight == 0 ? src[t.a] : Blend(src[t.a], src[t.b], t.weight);
  }
}

std::vector<PictureScaler::Band> PictureScaler::Scale(const std::uint32_t* src, int srcPitch, std::uint32_t* dst,
                                                      int dstPitch, const std::uint8_t* dirtyRows) {
  std::vector<Band> bands;
  // Both caches start empty on each call, since the source may differ from the last call's.
  int rowAFor = -1;  // the source row rowA_ holds
  int rowBFor = -1;
  const std::size_t rowBytes = static_cast<std::size_t>(dstW_) * sizeof(std::uint32_t);
  for (int y = 0; y < dstH_; ++y) {
    const Tap& t = yTaps_[y];
    // A row is skipped only when both its source rows are clean, so blends that touch a changed
    // row are redrawn.
    if (dirtyRows != nullptr && dirtyRows[t.a] == 0 && dirtyRows[t.b] == 0) continue;
    if (!bands.empty() && bands.back().end == y) {
      bands.back().end = y + 1;
    } else {
      bands.push_back({y, y + 1});
    }
    std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
    if (t.a != rowAFor) {
      // Moving down, the row that was b usually becomes a; swapping the buffers reuses it instead
      // of resampling it.
      if (t.a == rowBFor) {
        std::swap(rowA_, rowB_);
        std::swap(rowAFor, rowBFor);
      } else {
        ResampleRow(src + static_cast<std::ptrdiff_t>(t.a) * srcPitch, rowA_.data());
        rowAFor = t.a;
      }
    }
    if (t.weight == 0) {
      std::memcpy(out, rowA_.data(), rowBytes);
      continue;
    }
    if (t.b != rowBFor) {
      ResampleRow(src + static_cast<std::ptrdiff_t>(t.b) * srcPitch, rowB_.data());
      rowBFor = t.b;
    }
    BlendRows(rowA_.data(), rowB_.data(), t.weight, out, dstW_);
  }
  return bands;
}

}  // namespace spindrel::picture
