// The inner loops of the CRT look, in whole numbers only, so that every
// kernel gives the same bytes:
//
//  - row (the horizontal pass, once per changed source row): each output
//    column's light per channel, L = (8192 + sum over its taps of
//    weight * source light) >> 14, at most 32767. The source comes in pairs
//    of neighbouring points and the weights in pairs of taps (CrtRowJob), so
//    that a vector kernel multiplies and adds two taps of three channels at
//    once.
//  - columns (the vertical pass): output row y is the sum, over the source
//    rows k whose spread reaches it (j = y - top_k, 0 <= j < span), with
//    k's light L (Q15) in this column, its table's levels V and slopes S
//    (crt_tables.h), q = L >> 9 and f = (L & 511) << 6, of
//        V[q][j] + ((S[q][j] * f) >> 16)
//    in 16-bit arithmetic that wraps (every term is >= 0 and the sums stay
//    below 65536, so it never does); then v = min(sum, 32767),
//    t = (v * (32767 - v)) >> 16, v += (4 * t * mask + 32768) >> 16 (the
//    mask's change rounded to the nearest, so that the columns it brightens
//    and those it darkens balance), and the encoding table's index is v >> 1.
// (>> of a negative number rounds down, as the processors' high-half
// multiplications do.) The vector kernels add up sixteen or eight rows at a
// time in a register, reading each spread across its zero padding.
//
// The scalar kernel is the reference; SSE2 is the x86-64 baseline, AVX2 is
// chosen at run time where the processor has it, and the page uses
// WebAssembly's 128-bit vectors.
#pragma once

#include <cstdint>
#include <vector>

namespace spindrel::picture {

struct CrtRowJob {
  // Per source point j: the light of channels 0, 1, 2 at j and j + 1, as
  // (c0[j], c0[j+1], c1[j], c1[j+1], c2[j], c2[j+1], 0, 0).
  const std::int16_t* pairs = nullptr;
  // Per output column, per pair of taps t, t + 1: (w[t], w[t+1]) three
  // times, then 0, 0.
  const std::int16_t* weights = nullptr;
  const int* first = nullptr;  // per output column: the source point of its first tap
  int tapPairs = 0;
  int width = 0;
  std::uint16_t* light = nullptr;  // out: per output column, channels 0, 1, 2 and a 0
};

// One source row's spread: where its table's knots begin in the job's
// `knots` (crt_tables.h), and the output row its spread begins at, counted
// from the job's first row. Tops never decrease from one source row to the
// next.
struct CrtSpreadRef {
  int table = 0;
  int top = 0;
};

// The most source rows, columns and output rows a job may have.
inline constexpr int kCrtJobRows = 512;
inline constexpr int kCrtJobColumns = 16;
inline constexpr int kCrtJobCount = 256;

// A block of up to 16 output columns (their three channels each) down a
// stretch of output rows.
struct CrtColumnsJob {
  // Source row k's light at the block's column i, channel c:
  // light[k * lightStride + 4 * i + c] (the fourth of each four unused).
  const std::uint16_t* light = nullptr;
  int lightStride = 0;
  int columns = 0;                        // <= kCrtJobColumns
  const std::int16_t* masks = nullptr;    // per column and channel (3 * i + c): the mask's amplitude, Q15
  const std::int16_t* knots = nullptr;    // the spreads' tables
  const CrtSpreadRef* spreads = nullptr;  // per source row
  int rows = 0;                           // source rows, <= kCrtJobRows
  int span = 0;                           // rows a spread reaches at most (its table's rows beyond are 0)
  int stride = 0;                         // from a knot's levels to its slopes
  int count = 0;                          // output rows, a multiple of 16, <= kCrtJobCount
  // Scratch of rows * 64: per source row and lane 4 * i + c, where its
  // knot's spread lies in `knots` less its top, and its fraction f.
  std::int32_t* at = nullptr;
  std::int16_t* fraction = nullptr;
  std::uint16_t* index = nullptr;  // out: per column and channel (3 * i + c), `count` indices
};

struct CrtKernel {
  const char* name;
  void (*row)(const CrtRowJob& job);
  void (*columns)(const CrtColumnsJob& job);
};

const CrtKernel& ScalarCrtKernel();
#if defined(__x86_64__)
const CrtKernel& Sse2CrtKernel();
const CrtKernel& Avx2CrtKernel();
void CrtRowSse2(const CrtRowJob& job);  // the AVX2 kernel's too
#endif
#if defined(__EMSCRIPTEN__)
const CrtKernel& WasmCrtKernel();
#endif

// The kernels this processor runs, the scalar one first.
std::vector<const CrtKernel*> CrtKernelsHere();
// The fastest of them.
const CrtKernel& BestCrtKernel();

}  // namespace spindrel::picture
