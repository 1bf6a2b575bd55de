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

void Columns(const CrtColumnsJob& job) {
  // The source rows each vector of sixteen output rows takes.
  int lo[kCrtJobCount / 16], hi[kCrtJobCount / 16];
  for (int y = 0, a = 0, b = 0; y < job.count; y += 16) {
    while (a < job.rows && job.spreads[a].top + job.span <= y) ++a;
    while (b < job.rows && job.spreads[b].top < y + 16) ++b;
    lo[y / 16] = a;
    hi[y / 16] = b;
  }
  int at[kCrtJobRows];  // knot k's spread in `knots`, less its top
  short f[kCrtJobRows];
  const __m256i top = _mm256_set1_epi16(32767);
  for (int col = 0; col < job.columns; ++col) {
    const std::uint16_t* light = job.light + col * job.rows;
    for (int k = 0; k < job.rows; ++k) {
      at[k] = job.spreads[k].table + (light[k] >> 9) * 2 * job.stride - job.spreads[k].top;
      f[k] = static_cast<short>((light[k] & 511) << 6);
    }
    const __m256i mask = _mm256_set1_epi16(job.masks[col]);
    std::uint16_t* index = job.index + col * job.count;
    for (int y = 0; y < job.count; y += 16) {
      __m256i v = _mm256_setzero_si256();
      for (int k = lo[y / 16]; k < hi[y / 16]; ++k) {
        const std::int16_t* spread = job.knots + at[k] + y;
        const __m256i step = _mm256_mulhi_epi16(Load(spread + job.stride), _mm256_set1_epi16(f[k]));
        v = _mm256_add_epi16(v, _mm256_add_epi16(Load(spread), step));
      }
      v = _mm256_min_epu16(v, top);
      const __m256i t = _mm256_mulhi_epu16(v, _mm256_sub_epi16(top, v));
      // (4t * mask + 32768) >> 16: the high half, plus the low half's top bit.
      const __m256i t4 = _mm256_slli_epi16(t, 2);
      const __m256i half = _mm256_srli_epi16(_mm256_mullo_epi16(t4, mask), 15);
      v = _mm256_add_epi16(v, _mm256_add_epi16(_mm256_mulhi_epi16(t4, mask), half));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(index + y), _mm256_srli_epi16(v, 1));
    }
  }
}

}  // namespace

const CrtKernel& Avx2CrtKernel() {
  static const CrtKernel kernel{"avx2", &CrtRowSse2, &Columns};
  return kernel;
}

}  // namespace spindrel::picture
