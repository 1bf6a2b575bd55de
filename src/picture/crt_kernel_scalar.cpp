// The reference kernel: crt_kernel.h's definitions, one value at a time
// (compiled without the compiler's own vectorising, so that it also tells
// what the vector kernels gain).
#include "picture/crt_kernel.h"

namespace spindrel::picture {
namespace {

void Row(const CrtRowJob& job) {
  for (int x = 0; x < job.width; ++x) {
    const std::int16_t* w = job.weights + x * job.tapPairs * 8;
    const std::int16_t* p = job.pairs + job.first[x] * 8;
    for (int c = 0; c < 3; ++c) {
      int sum = 8192;
      for (int t = 0; t < job.tapPairs; ++t) {
        // Each tap pair adds two products per channel; pairs advance 16 values per tap pair,
        // weights 8.
        sum += w[t * 8 + 2 * c] * p[t * 16 + 2 * c] + w[t * 8 + 2 * c + 1] * p[t * 16 + 2 * c + 1];
      }
      // 8192 rounds the shift by 14, matching weights that add up to 1 << 14.
      sum >>= 14;
      job.light[x * 4 + c] = static_cast<std::uint16_t>(sum < 32767 ? sum : 32767);
    }
    job.light[x * 4 + 3] = 0;
  }
}

void Columns(const CrtColumnsJob& job) {
  for (int col = 0; col < job.columns * 3; ++col) {
    // Column col / 3, channel col % 3 within its four-lane pixel: col 5 gives lane 6.
    const int lane = col / 3 * 4 + col % 3;
    std::uint16_t* index = job.index + col * job.count;
    int lo = 0;
    for (int y = 0; y < job.count; ++y) {
      while (lo < job.rows && job.spreads[lo].top + job.span <= y) ++lo;
      std::uint16_t sum = 0;
      for (int k = lo; k < job.rows && job.spreads[k].top <= y; ++k) {
        const int light = job.light[k * job.lightStride + lane];
        // Knot light >> 9; each knot's levels lie 2 * stride apart, its slopes stride past them.
        const std::int16_t* spread = job.knots + job.spreads[k].table + (light >> 9) * 2 * job.stride;
        const int j = y - job.spreads[k].top;
        // The slope is twice the step, so light 1000 gives knot 1, (488 << 6) * 2d >> 16 ≈ d * 488
        // / 512.
        sum = static_cast<std::uint16_t>(sum + spread[j] + ((spread[job.stride + j] * ((light & 511) << 6)) >> 16));
      }
      int v = sum < 32767 ? sum : 32767;
      // t is zero at black and white and largest near mid-grey, so the mask bends only the middle.
      const int t = (v * (32767 - v)) >> 16;
      v += (4 * t * job.masks[col] + 32768) >> 16;
      // Halved to index the encode table's 16384 steps.
      index[y] = static_cast<std::uint16_t>(v >> 1);
    }
  }
}

}  // namespace

const CrtKernel& ScalarCrtKernel() {
  static const CrtKernel kernel{"scalar", &Row, &Columns};
  return kernel;
}

}  // namespace spindrel::picture
