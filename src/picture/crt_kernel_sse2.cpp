// The kernel in SSE2, which every x86-64 processor has: the horizontal pass
// a column's three channels and two taps at a time, the vertical one eight
// rows at a time, in the same whole-number steps as the scalar kernel.
#include <emmintrin.h>

#include "picture/crt_kernel.h"

namespace spindrel::picture {
namespace {

inline __m128i Load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
inline void Store(void* at, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(at), v); }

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
  const __m128i step = _mm_set1_epi16(static_cast<short>(2 * job.stride));
  const __m128i low = _mm_set1_epi16(511);
  for (int k = 0; k < job.rows; ++k) {
    const __m128i base = _mm_set1_epi32(job.spreads[k].table - job.spreads[k].top);
    for (int lane = 0; lane < job.columns * 4; lane += 8) {
      const __m128i light = Load(job.light + k * job.lightStride + lane);
      const __m128i knot = _mm_mullo_epi16(_mm_srli_epi16(light, 9), step);
      Store(job.at + k * 64 + lane, _mm_add_epi32(base, _mm_unpacklo_epi16(knot, _mm_setzero_si128())));
      Store(job.at + k * 64 + lane + 4, _mm_add_epi32(base, _mm_unpackhi_epi16(knot, _mm_setzero_si128())));
      Store(job.fraction + k * 64 + lane, _mm_slli_epi16(_mm_and_si128(light, low), 6));
    }
  }
  // A column's three channels side by side, eight rows at a time.
  const std::int16_t* knots = job.knots;
  const int stride = job.stride;
  const int count = job.count;
  const __m128i top = _mm_set1_epi16(32767);
  for (int i = 0; i < job.columns; ++i) {
    const std::int32_t* at = job.at + 4 * i;
    const std::int16_t* fraction = job.fraction + 4 * i;
    for (int y = 0; y < count; y += 8) {
      __m128i v[3] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
      for (int k = lo[y / 8]; k < hi[y / 8]; ++k) {
        for (int c = 0; c < 3; ++c) {
          const std::int16_t* spread = knots + at[k * 64 + c] + y;
          const __m128i f = _mm_set1_epi16(fraction[k * 64 + c]);
          v[c] = _mm_add_epi16(v[c], _mm_add_epi16(Load(spread), _mm_mulhi_epi16(Load(spread + stride), f)));
        }
      }
      for (int c = 0; c < 3; ++c) {
        __m128i u = _mm_sub_epi16(v[c], _mm_subs_epu16(v[c], top));  // min(v, 32767), unsigned
        const std::int16_t amplitude = job.masks[3 * i + c];
        if (amplitude != 0) {
          const __m128i mask = _mm_set1_epi16(amplitude);
          const __m128i t = _mm_mulhi_epu16(u, _mm_sub_epi16(top, u));
          // (4t * mask + 32768) >> 16: the high half, plus the low half's top bit.
          const __m128i t4 = _mm_slli_epi16(t, 2);
          const __m128i half = _mm_srli_epi16(_mm_mullo_epi16(t4, mask), 15);
          u = _mm_add_epi16(u, _mm_add_epi16(_mm_mulhi_epi16(t4, mask), half));
        }
        Store(job.index + (3 * i + c) * count + y, _mm_srli_epi16(u, 1));
      }
    }
  }
}

}  // namespace

void CrtRowSse2(const CrtRowJob& job) {
  const __m128i half = _mm_set1_epi32(8192);
  for (int x = 0; x < job.width; ++x) {
    const std::int16_t* w = job.weights + x * job.tapPairs * 8;
    const std::int16_t* p = job.pairs + job.first[x] * 8;
    __m128i sum = half;
    for (int t = 0; t < job.tapPairs; ++t) sum = _mm_add_epi32(sum, _mm_madd_epi16(Load(p + t * 16), Load(w + t * 8)));
    sum = _mm_srai_epi32(sum, 14);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(job.light + x * 4), _mm_packs_epi32(sum, sum));  // at most 32767
  }
}

const CrtKernel& Sse2CrtKernel() {
  static const CrtKernel kernel{"sse2", &CrtRowSse2, &Columns};
  return kernel;
}

}  // namespace spindrel::picture
