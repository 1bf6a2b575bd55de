// The kernel in WebAssembly's 128-bit vectors, for the page (this file alone
// is built with -msimd128): the same whole-number steps as the scalar
// kernel, eight 16-bit values at a time. WebAssembly has no high-half
// multiplication of 16-bit values: the products are made 32-bit wide
// (extmul) and shifted back, which gives the same numbers; no conversion
// the browser would have to emulate.
#include <wasm_simd128.h>

#include "picture/crt_kernel.h"

namespace spindrel::picture {
namespace {

// (a * b + round) >> 16 in each 16-bit lane, signed.
inline v128_t MulHigh(v128_t a, v128_t b, int round = 0) {
  const v128_t r = wasm_i32x4_splat(round);
  const v128_t lo = wasm_i32x4_shr(wasm_i32x4_add(wasm_i32x4_extmul_low_i16x8(a, b), r), 16);
  const v128_t hi = wasm_i32x4_shr(wasm_i32x4_add(wasm_i32x4_extmul_high_i16x8(a, b), r), 16);
  return wasm_i16x8_narrow_i32x4(lo, hi);
}

void Row(const CrtRowJob& job) {
  const v128_t half = wasm_i32x4_splat(8192);
  for (int x = 0; x < job.width; ++x) {
    const std::int16_t* w = job.weights + x * job.tapPairs * 8;
    const std::int16_t* p = job.pairs + job.first[x] * 8;
    v128_t sum = half;
    for (int t = 0; t < job.tapPairs; ++t) {
      sum = wasm_i32x4_add(sum, wasm_i32x4_dot_i16x8(wasm_v128_load(p + t * 16), wasm_v128_load(w + t * 8)));
    }
    sum = wasm_i32x4_shr(sum, 14);
    wasm_v128_store64_lane(job.light + x * 4, wasm_i16x8_narrow_i32x4(sum, sum), 0);  // at most 32767
  }
}

void Columns(const CrtColumnsJob& job) {
  // The source rows each vector of eight output rows takes.
  int lo[kCrtJobCount / 8], hi[kCrtJobCount / 8];
  for (int y = 0, a = 0, b = 0; y < job.count; y += 8) {
    while (a < job.rows && job.spreads[a].top + job.span <= y) ++a;
    while (b < job.rows && job.spreads[b].top < y + 8) ++b;
    lo[y / 8] = a;
    hi[y / 8] = b;
  }
  // Each source row's knot and fraction in every lane, eight lanes at a time.
  const v128_t step = wasm_i16x8_splat(static_cast<short>(2 * job.stride));
  const v128_t low = wasm_i16x8_splat(511);
  for (int k = 0; k < job.rows; ++k) {
    const v128_t base = wasm_i32x4_splat(job.spreads[k].table - job.spreads[k].top);
    for (int lane = 0; lane < job.columns * 4; lane += 8) {
      const v128_t light = wasm_v128_load(job.light + k * job.lightStride + lane);
      const v128_t knot = wasm_i16x8_mul(wasm_u16x8_shr(light, 9), step);
      wasm_v128_store(job.at + k * 64 + lane, wasm_i32x4_add(base, wasm_u32x4_extend_low_u16x8(knot)));
      wasm_v128_store(job.at + k * 64 + lane + 4, wasm_i32x4_add(base, wasm_u32x4_extend_high_u16x8(knot)));
      wasm_v128_store(job.fraction + k * 64 + lane, wasm_i16x8_shl(wasm_v128_and(light, low), 6));
    }
  }
  // A column's three channels side by side, eight rows at a time.
  const std::int16_t* knots = job.knots;
  const int stride = job.stride;
  const int count = job.count;
  const v128_t top = wasm_i16x8_splat(32767);
  for (int i = 0; i < job.columns; ++i) {
    const std::int32_t* at = job.at + 4 * i;
    const std::int16_t* fraction = job.fraction + 4 * i;
    for (int y = 0; y < count; y += 8) {
      v128_t v[3] = {wasm_i16x8_splat(0), wasm_i16x8_splat(0), wasm_i16x8_splat(0)};
      for (int k = lo[y / 8]; k < hi[y / 8]; ++k) {
        for (int c = 0; c < 3; ++c) {
          const std::int16_t* spread = knots + at[k * 64 + c] + y;
          const v128_t slope = MulHigh(wasm_v128_load(spread + stride), wasm_i16x8_splat(fraction[k * 64 + c]));
          v[c] = wasm_i16x8_add(v[c], wasm_i16x8_add(wasm_v128_load(spread), slope));
        }
      }
      for (int c = 0; c < 3; ++c) {
        v128_t u = wasm_u16x8_min(v[c], top);
        const std::int16_t amplitude = job.masks[3 * i + c];
        if (amplitude != 0) {
          const v128_t t = MulHigh(u, wasm_i16x8_sub(top, u));
          u = wasm_i16x8_add(u, MulHigh(wasm_i16x8_shl(t, 2), wasm_i16x8_splat(amplitude), 32768));
        }
        wasm_v128_store(job.index + (3 * i + c) * count + y, wasm_u16x8_shr(u, 1));
      }
    }
  }
}

}  // namespace

const CrtKernel& WasmCrtKernel() {
  static const CrtKernel kernel{"wasm", &Row, &Columns};
  return kernel;
}

}  // namespace spindrel::picture
