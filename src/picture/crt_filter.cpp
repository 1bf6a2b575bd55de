/*
 * Draws the CRT look in two passes. Configure builds the horizontal taps, the line spreads, the
 * mask and each point's reach for one source size and plan, and must run before Draw. Draw
 * compares each flagged row with its copy in last_ and runs Horizontal over only the output
 * columns the changed points reach, keeping each source row's light in light_. It gathers the
 * output rows and columns touched into areas. DrawArea then runs the vertical pass, the mask and
 * the encoding for each area, in chunks of rows and blocks of columns, straight into the caller's
 * pixels.
 */
#include "picture/crt_filter.h"

#include <algorithm>

namespace spindrel::picture {
namespace {

// Output rows drawn at a time (their pixels stay in the processor's first
// cache while each column is drawn down them), and columns at a time.
constexpr int kChunkRows = kCrtJobCount;

// Rounds n up to a multiple of step: RoundUp(200, 16) is (215 / 16) * 16 = 208.
int RoundUp(int n, int step) { return (n + step - 1) / step * step; }

}  // namespace

// A null kernel takes BestCrtKernel, so kernel_ is never null.
CrtFilter::CrtFilter(const CrtKernel* kernel) : kernel_(kernel != nullptr ? kernel : &BestCrtKernel()) {}

void CrtFilter::Configure(int srcW, int srcH, const CrtPlan& plan, PixelOrder order) {
  srcW_ = srcW;
  srcH_ = srcH;
  plan_ = plan;
  order_ = order;
  width_ = plan.picture.w;
  height_ = plan.picture.h;
  // Off when the plan has no CRT or any size is 0 or less; Draw then returns no areas and writes
  // nothing.
  configured_ = plan.crt && srcW > 0 && srcH > 0 && width_ > 0 && height_ > 0;
  fresh_ = true;
  if (!configured_) return;
  taps_ = MakeHorizontalTaps(srcW, width_);
  spreads_ = MakeLineSpreads(srcH, height_, plan);
  mask_ = MaskAmplitudes(plan.mask, width_, order == PixelOrder::kRgbaBytes);
  // Taps go in pairs of 8 int16s, (w[t], w[t+1]) per channel then two zeros; with 5 taps there are
  // 3 pairs, and the last pair's second weight stays the 0 the assign put there.
  const int pairs = (taps_.taps + 1) / 2;
  tapPairs_.assign(static_cast<std::size_t>(width_) * pairs * 8, 0);
  for (int x = 0; x < width_; ++x) {
    for (int t = 0; t < taps_.taps; ++t) {
      const auto w = static_cast<std::int16_t>(taps_.weight[static_cast<std::size_t>(x) * taps_.taps + t]);
      for (int c = 0; c < 3; ++c) tapPairs_[(static_cast<std::size_t>(x) * pairs + t / 2) * 8 + 2 * c + t % 2] = w;
    }
  }
  // The output columns each source point reaches: those whose taps take it.
  reachFrom_.assign(srcW, width_);
  // Each range starts empty (from width_, to 0), so a point that no tap takes keeps from >= to,
  // and Draw skips it.
  reachTo_.assign(srcW, 0);
  for (int x = 0; x < width_; ++x) {
    for (int t = 0; t < taps_.taps; ++t) {
      const int j = taps_.first[x] + t;
      if (j >= srcW || taps_.weight[static_cast<std::size_t>(x) * taps_.taps + t] == 0) continue;
      reachFrom_[j] = std::min(reachFrom_[j], x);
      reachTo_[j] = std::max(reachTo_[j], x + 1);
    }
  }
  last_.assign(static_cast<std::size_t>(srcW) * srcH, 0);
  light_.assign((static_cast<std::size_t>(srcH) * width_ + kCrtJobColumns) * 4, 0);  // a block may read past the end
  pairs_.assign(static_cast<std::size_t>(srcW + kMaxTaps) * 8, 0);  // the points beyond the picture stay black
}

void CrtFilter::Horizontal(const std::uint32_t* row, int r, int from, int to) {
  const auto& decode = DecodeTable();
  // Each point's light goes in slot 2c of its own pair and slot 2c + 1 of the pair before, so pair
  // j holds points j and j + 1 as CrtRowJob expects.
  for (int j = 0; j < srcW_; ++j) {
    for (int c = 0; c < 3; ++c) {
      const auto light = static_cast<std::int16_t>(decode[(row[j] >> (8 * c)) & 0xFF]);
      pairs_[static_cast<std::size_t>(j) * 8 + 2 * c] = light;
      if (j > 0) pairs_[static_cast<std::size_t>(j - 1) * 8 + 2 * c + 1] = light;
    }
  }
  const int pairs = (taps_.taps + 1) / 2;
  CrtRowJob job;
  job.pairs = pairs_.data();
  job.weights = tapPairs_.data() + static_cast<std::size_t>(from) * pairs * 8;
  job.first = taps_.first.data() + from;
  job.tapPairs = pairs;
  job.width = to - from;
  job.light = light_.data() + (static_cast<std::size_t>(r) * width_ + from) * 4;
  kernel_->row(job);
}

std::vector<Rect> CrtFilter::Draw(const std::uint32_t* src, int srcPitch, std::uint32_t* dst, int dstPitch,
                                  const std::uint8_t* dirtyRows) {
  std::vector<Rect> areas;
  if (!configured_) return areas;
  const bool all = fresh_ || dirtyRows == nullptr;
  fresh_ = false;
  for (int r = 0; r < srcH_; ++r) {
    if (!all && dirtyRows[r] == 0) continue;
    const std::uint32_t* row = src + static_cast<std::ptrdiff_t>(r) * srcPitch;
    std::uint32_t* last = last_.data() + static_cast<std::size_t>(r) * srcW_;
    // The points of the row that changed, [lo, hi].
    int lo = 0;
    int hi = srcW_ - 1;
    // The hi scan needs no bound: lo already found a point that differs, so hi stops at lo at the
    // latest.
    if (!all) {
      while (lo < srcW_ && row[lo] == last[lo]) ++lo;
      if (lo == srcW_) continue;
      while (row[hi] == last[hi]) --hi;
    }
    // Only [lo, hi] is copied into last_; the rest of the row already matches it.
    std::copy(row + lo, row + hi + 1, last + lo);
    const int from = reachFrom_[lo];
    const int to = std::max(from, reachTo_[hi]);
    Horizontal(row, r, from, to);
    const LineSpreads::Row& spread = spreads_.rows[r];
    const int top = std::max(0, spread.top);
    const int bottom = std::min(height_, spread.top + spread.reach);
    if (top >= bottom || from >= to) continue;
    // Rows whose reach overlaps make one area, as wide as either.
    if (!areas.empty() && top <= areas.back().y + areas.back().h) {
      Rect& a = areas.back();
      const int left = std::min(a.x, from);
      a.w = std::max(a.x + a.w, to) - left;
      a.x = left;
      a.h = std::max(a.y + a.h, bottom) - a.y;
    } else {
      areas.push_back({from, top, to - from, bottom - top});
    }
  }
  // A full draw has still run Horizontal for every row above; it then draws the whole picture as
  // one area.
  if (all) areas = {{0, 0, width_, height_}};
  for (const Rect& area : areas) DrawArea(area, dst, dstPitch);
  return areas;
}

void CrtFilter::DrawArea(const Rect& area, std::uint32_t* dst, int dstPitch) {
  const int first = area.y;
  const int end = area.y + area.h;
  const int left = area.x;
  const int right = area.x + area.w;
  const auto& encode = EncodeTable();
  const auto& rows = spreads_.rows;
  for (int from = first; from < end; from += kChunkRows) {
    const int to = std::min(end, from + kChunkRows);
    // The source rows whose light reaches [from, to).
    int a = 0;
    while (a < srcH_ && rows[a].top + rows[a].reach <= from) ++a;
    int b = a;
    while (b < srcH_ && rows[b].top < to) ++b;
    const int n = b - a;
    if (n == 0) continue;  // no line reaches: not in any picture the look draws
    refs_.resize(n);
    // Tops are counted from the chunk's first row, so a row whose spread starts above the chunk
    // has a negative top.
    for (int k = 0; k < n; ++k) refs_[k] = {spreads_.KnotsAt(rows[a + k].table), rows[a + k].top - from};
    const int count = to - from;
    // The count is padded to a multiple of kSpanStep; the padded rows are computed but never
    // written to dst.
    const int padded = RoundUp(count, kSpanStep);
    index_.resize(static_cast<std::size_t>(3) * kCrtJobColumns * padded);
    at_.resize(static_cast<std::size_t>(n) * 64);
    fraction_.resize(static_cast<std::size_t>(n) * 64);
    for (int x0 = left; x0 < right; x0 += kCrtJobColumns) {
      const int columns = std::min(kCrtJobColumns, right - x0);
      for (int i = 0; i < columns; ++i) {
        for (int c = 0; c < 3; ++c) blockMask_[i * 3 + c] = mask_[c][x0 + i];
      }
      CrtColumnsJob job;
      job.light = light_.data() + (static_cast<std::size_t>(a) * width_ + x0) * 4;
      job.lightStride = width_ * 4;
      job.columns = columns;
      job.masks = blockMask_.data();
      job.knots = spreads_.Knots(0);
      job.spreads = refs_.data();
      job.rows = n;
      job.span = spreads_.reach;
      job.stride = spreads_.stride();
      job.count = padded;
      job.at = at_.data();
      job.fraction = fraction_.data();
      job.index = index_.data();
      kernel_->columns(job);
      if (keptLight_ != nullptr) {
        keptLight_->resize(static_cast<std::size_t>(width_) * height_ * 3);
        // Doubling an index gives back v with its lowest bit dropped, since the index is v >> 1.
        for (int i = 0; i < columns * 3; ++i) {
          for (int y = 0; y < count; ++y) {
            (*keptLight_)[(static_cast<std::size_t>(from + y) * width_ + x0) * 3 + i] =
                static_cast<std::uint16_t>(2 * index_[static_cast<std::size_t>(i) * padded + y]);
          }
        }
      }
      // The indices to pixels, row by row.
      const std::uint8_t* table = encode.data();
      const std::uint16_t* index = index_.data();
      const auto pixel = [&](int i, int y) {
        const std::uint16_t* at = index + static_cast<std::size_t>(i) * 3 * padded + y;
        // Channel 0 goes to bits 0 to 7, channel 1 to bits 8 to 15, channel 2 to bits 16 to 23,
        // and alpha is set to 255.
        return 0xFF000000u | static_cast<std::uint32_t>(table[at[0]]) |
               static_cast<std::uint32_t>(table[at[padded]]) << 8 |
               static_cast<std::uint32_t>(table[at[2 * padded]]) << 16;
      };
      for (int y = 0; y < count; ++y) {
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(from + y) * dstPitch + x0;
        if (columns == kCrtJobColumns) {
          for (int i = 0; i < kCrtJobColumns; ++i) out[i] = pixel(i, y);
        } else {
          for (int i = 0; i < columns; ++i) out[i] = pixel(i, y);
        }
      }
    }
  }
}

}  // namespace spindrel::picture
