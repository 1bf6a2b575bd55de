// The CRT look's WebAssembly kernel against its scalar one, built for node by
// web/CMakeLists.txt and run by scripts/web-test: the same bytes over a table
// of modes, sizes and masks. With --bench, the time of a whole picture at
// 1440 x 1080 (the look snaps it to 1333 x 1000) by each kernel, as V8 (the
// engine of chromium and node alike) runs it.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "picture/crt_filter.h"

using namespace spindrel::picture;

namespace {

std::vector<std::uint32_t> TestPicture(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint32_t> p(static_cast<std::size_t>(width) * height);
  for (auto& px : p) px = 0xFF000000u | (rng() & 0xFFFFFFu);
  for (int block = 0; block < 40; ++block) {
    // Every pixel gets a random opaque colour first; then 40 solid rectangles are painted over it,
    // where block % 5 == 0 is black, == 1 is white and the rest take a random opaque colour, so
    // the input mixes noise with flat areas and hard edges.
    const int bw = 1 + static_cast<int>(rng() % (width / 4));
    // Width and height must be at least 4, or the modulo divides by zero. At 320 wide, bw runs 1
    // to 80 and bx from 0 to width - bw - 1, so each block stays inside the picture.
    const int bh = 1 + static_cast<int>(rng() % (height / 4));
    const int bx = static_cast<int>(rng() % (width - bw));
    const int by = static_cast<int>(rng() % (height - bh));
    const std::uint32_t colour = block % 5 == 0 ? 0xFF000000u : block % 5 == 1 ? 0xFFFFFFFFu : 0xFF000000u | rng();
    for (int y = by; y < by + bh; ++y) {
      for (int x = bx; x < bx + bw; ++x) p[static_cast<std::size_t>(y) * width + x] = colour;
    }
  }
  return p;
}

std::vector<std::uint32_t> Draw(const std::vector<std::uint32_t>& src, int srcW, int srcH, const CrtPlan& plan,
                                const CrtKernel& kernel, PixelOrder order) {
  // A fresh filter for each call, so nothing from an earlier draw or kernel carries over into the
  // bytes compared.
  CrtFilter filter(&kernel);
  filter.Configure(srcW, srcH, plan, order);
  // The output buffer matches the plan's picture size, and its stride equals that picture's width.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(plan.picture.w) * plan.picture.h);
  filter.Draw(src.data(), srcW, out.data(), plan.picture.w);
  return out;
}

double MillisecondsPerPicture(const CrtKernel& kernel) {
  // Planned for a 1440x1080 output with the mask on, the size that the printed benchmark line
  // names.
  const CrtPlan plan = PlanCrt(320, 200, Aspect::kCrt, 1440, 1080, true);
  const auto src = TestPicture(320, 200, 3);
  CrtFilter filter(&kernel);
  filter.Configure(320, 200, plan, PixelOrder::kRgbaBytes);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(plan.picture.w) * plan.picture.h);
  // One untimed draw first, so costs that only the first call pays stay out of the 21 timings.
  filter.Draw(src.data(), 320, out.data(), plan.picture.w);
  std::vector<double> times;
  for (int i = 0; i < 21; ++i) {
    const auto start = std::chrono::steady_clock::now();
    filter.Draw(src.data(), 320, out.data(), plan.picture.w, nullptr);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // After sorting, index 21 / 2 = 10 holds the median, so a few slow runs don't move the result.
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--bench") == 0) {
    for (const CrtKernel* kernel : CrtKernelsHere()) {
      std::printf("CRT look, a whole 1440x1080 picture (1333x1000), %s kernel: %.2f ms (median of 21)\n", kernel->name,
                  MillisecondsPerPicture(*kernel));
    }
    return 0;
  }
  struct Case {
    int srcW, srcH, outW, outH;
    bool mask;
  };
  const Case cases[] = {{320, 200, 1067, 800, true},  {320, 200, 1440, 1080, true}, {320, 200, 1600, 1200, true},
                        {320, 200, 1900, 1425, true}, {320, 200, 2134, 1600, true}, {320, 200, 2880, 2160, true},
                        {720, 400, 1067, 800, true},  {720, 400, 1900, 1425, true}, {720, 400, 2880, 2160, true},
                        {320, 200, 2400, 1800, false}};
  const auto kernels = CrtKernelsHere();
  int failed = 0;
  for (const Case& c : cases) {
    const CrtPlan plan = PlanCrt(c.srcW, c.srcH, Aspect::kCrt, c.outW, c.outH, c.mask);
    const auto src = TestPicture(c.srcW, c.srcH, 11);
    // Both pixel orders are checked, and each kernel is compared against the scalar result for the
    // same order.
    for (PixelOrder order : {PixelOrder::kArgb, PixelOrder::kRgbaBytes}) {
      const auto reference = Draw(src, c.srcW, c.srcH, plan, ScalarCrtKernel(), order);
      for (const CrtKernel* kernel : kernels) {
        // Whole-vector equality, so one differing pixel fails the case; there is no tolerance.
        const bool same = Draw(src, c.srcW, c.srcH, plan, *kernel, order) == reference;
        if (!same) ++failed;
        std::printf("%s %dx%d in %dx%d, %s: the %s kernel %s the scalar kernel's bytes\n", same ? "ok  " : "FAIL",
                    c.srcW, c.srcH, plan.picture.w, plan.picture.h, order == PixelOrder::kArgb ? "ARGB" : "RGBA",
                    kernel->name, same ? "gives" : "does not give");
      }
    }
  }
  // Fewer than two kernels counts as a failure, so a run that finds only one kernel cannot exit 0.
  if (kernels.size() < 2) {
    std::printf("FAIL no vector kernel here\n");
    ++failed;
  }
  return failed == 0 ? 0 : 1;
}
