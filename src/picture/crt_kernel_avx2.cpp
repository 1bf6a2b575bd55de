// The kernel in AVX2 (this file alone is compiled for it, and it runs only
// where the processor has it: crt_kernel.cpp asks): the vertical pass
// sixteen rows at a time, in the same whole-number steps as the scalar
// kernel; the horizontal pass is SSE2's. Nothing here may use an inline
// function other files use too, lest the linker keep this file's AVX2 copy
// of it for all of them.
#include <immintrin.h>

#include "picture/crt_kernel.h"

namespace spindrel::picture {
namespace {

inline __m256i Load(const void* at) { return _mm256_loadu_si256(static_cast<const __m256i*>(at)); }
inline void Store(void* at, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(at), v); }

void Columns(const CrtColumnsJob& job) {
  // The source rows each vector of sixteen output rows takes.
  int lo[kCrtJobCount / 16], hi[kCrtJobCount / 16];
  for (int y = 0, a = 0, b = 0; y < job.count; y += 16) {
    while (a < job.rows && job.spreads[a].top + job.span <= y) ++a;
    while (b < job.rows && job.spreads[b].top < y + 16) ++b;
    lo[y / 16] = a;
    hi[y / 16] = b;
  }
  // Each source row's knot and fraction in every lane, sixteen lanes at a
  // time.
  const __m256i step = _mm256_set1_epi16(static_cast<short>(2 * job.stride));
  const __m256i low = _mm256_set1_epi16(511);
  for (int k = 0; k < job.rows; ++k) {
    const __m256i base = _mm256_set1_epi32(job.spreads[k].table - job.spreads[k].top);
    for (int lane = 0; lane < job.columns * 4; lane += 16) {
      const __m256i light = Load(job.light + k * job.lightStride + lane);
      const __m256i knot = _mm256_mullo_epi16(_mm256_srli_epi16(light, 9), step);
      Store(job.at + k * 64 + lane, _mm256_add_epi32(base, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(knot))));
      Store(job.at + k * 64 + lane + 8,
            _mm256_add_epi32(base, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(knot, 1))));
      Store(job.fraction + k * 64 + lane, _mm256_slli_epi16(_mm256_and_si256(light, low), 6));
    }
  }
  // A column's three channels side by side, sixteen rows at a time.
  const std::int16_t* knots = job.knots;
  const int stride = job.stride;
  const int count = job.count;
  const __m256i top = _mm256_set1_epi16(32767);
  for (int i = 0; i < job.columns; ++i) {
    const std::int32_t* at = job.at + 4 * i;
    const std::int16_t* fraction = job.fraction + 4 * i;
    for (int y = 0; y < count; y += 16) {
      __m256i v[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
      for (int k = lo[y / 16]; k < hi[y / 16]; ++k) {
        for (int c = 0; c < 3; ++c) {
          const std::int16_t* spread = knots + at[k * 64 + c] + y;
          const __m256i f = _mm256_set1_epi16(fraction[k * 64 + c]);
          v[c] = _mm256_add_epi16(v[c], _mm256_add_epi16(Load(spread), _mm256_mulhi_epi16(Load(spread + stride), f)));
        }
      }
      for (int c = 0; c < 3; ++c) {
        __m256i u = _mm256_min_epu16(v[c], top);
        const std::int16_t amplitude = job.masks[3 * i + c];
        if (amplitude != 0) {
          const __m256i mask = _mm256_set1_epi16(amplitude);
          const __m256i t = _mm256_mulhi_epu16(u, _mm256_sub_epi16(top, u));
          // (4t * mask + 32768) >> 16: the high half, plus the low half's top bit.
          const __m256i t4 = _mm256_slli_epi16(t, 2);
          const __m256i half = _mm256_srli_epi16(_mm256_mullo_epi16(t4, mask), 15);
          u = _mm256_add_epi16(u, _mm256_add_epi16(_mm256_mulhi_epi16(t4, mask), half));
        }
        Store(job.index + (3 * i + c) * count + y, _mm256_srli_epi16(u, 1));
      }
    }
  }
}

}  // namespace

const CrtKernel& Avx2CrtKernel() {
  static const CrtKernel kernel{"avx2", &CrtRowSse2, &Columns};
  return kernel;
}

}  // namespace spindrel::picture
