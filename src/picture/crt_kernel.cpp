// Which kernel the CRT look runs: AVX2 where the processor has it, SSE2 on
// any other x86-64, WebAssembly's vectors in the page, the scalar one
// elsewhere.
#include "picture/crt_kernel.h"

namespace spindrel::picture {

std::vector<const CrtKernel*> CrtKernelsHere() {
  std::vector<const CrtKernel*> kernels{&ScalarCrtKernel()};
#if defined(__x86_64__)
  kernels.push_back(&Sse2CrtKernel());
  if (__builtin_cpu_supports("avx2")) kernels.push_back(&Avx2CrtKernel());
#endif
#if defined(__EMSCRIPTEN__)
  kernels.push_back(&WasmCrtKernel());
#endif
  return kernels;
}

const CrtKernel& BestCrtKernel() {
  static const CrtKernel& best = *CrtKernelsHere().back();
  return best;
}

}  // namespace spindrel::picture
