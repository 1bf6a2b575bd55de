// The CRT look on the processor: a whole picture drawn again (what a change
// of the palette costs), and a few points (a ball of an orbit scene), by
// each kernel this processor runs,
// on one core. 1440x1080 is the output; the look snaps the picture to
// 1333 x 1000 there (2.5 rows a scan line). The sharp filter at the same
// size beside it, for comparison.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "picture/crt_filter.h"
#include "picture/scaler.h"

namespace spindrel::picture {
namespace {

struct Source {
  int width, height;
  std::vector<std::uint32_t> pixels;
};

Source Picture(int width, int height) {
  Source s{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  std::mt19937 rng(1);
  for (auto& p : s.pixels) p = 0xFF000000u | (rng() & 0xFFFFFFu);
  return s;
}

void Whole(benchmark::State& state, const CrtKernel* kernel, int srcW, int srcH, int outW, int outH) {
  const Source src = Picture(srcW, srcH);
  const CrtPlan plan = PlanCrt(srcW, srcH, Aspect::kCrt, outW, outH, true);
  CrtFilter filter(kernel);
  filter.Configure(srcW, srcH, plan);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(plan.picture.w) * plan.picture.h);
  for (auto _ : state) {
    filter.Draw(src.pixels.data(), srcW, out.data(), plan.picture.w, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::to_string(plan.picture.w) + "x" + std::to_string(plan.picture.h));
}

// A ball: 12 x 4 points of mode 13h changed, each time elsewhere.
void Ball(benchmark::State& state, const CrtKernel* kernel) {
  Source src = Picture(320, 200);
  const CrtPlan plan = PlanCrt(320, 200, Aspect::kCrt, 1440, 1080, true);
  CrtFilter filter(kernel);
  filter.Configure(320, 200, plan);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(plan.picture.w) * plan.picture.h);
  filter.Draw(src.pixels.data(), 320, out.data(), plan.picture.w);
  std::vector<std::uint8_t> dirty(200, 0);
  int row = 0;
  int column = 0;
  for (auto _ : state) {
    std::fill(dirty.begin(), dirty.end(), 0);
    for (int y = row; y < row + 4; ++y) {
      dirty[y] = 1;
      for (int x = column; x < column + 12; ++x) src.pixels[static_cast<std::size_t>(y) * 320 + x] ^= 0x00FFFFFFu;
    }
    row = (row + 37) % 196;
    column = (column + 101) % 308;
    filter.Draw(src.pixels.data(), 320, out.data(), plan.picture.w, dirty.data());
    benchmark::DoNotOptimize(out.data());
  }
}

void SharpWhole(benchmark::State& state) {
  const Source src = Picture(320, 200);
  PictureScaler scaler;
  scaler.Configure(320, 200, 1440, 1080, Filter::kSharp);
  std::vector<std::uint32_t> out(1440 * 1080);
  for (auto _ : state) {
    scaler.Scale(src.pixels.data(), 320, out.data(), 1440);
    benchmark::DoNotOptimize(out.data());
  }
}

const bool kRegistered = [] {
  for (const CrtKernel* kernel : CrtKernelsHere()) {
    const std::string name = kernel->name;
    benchmark::RegisterBenchmark(("BM_CrtWhole1440x1080/" + name).c_str(), Whole, kernel, 320, 200, 1440, 1080)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_CrtWholeText1440x1080/" + name).c_str(), Whole, kernel, 720, 400, 1440, 1080)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_CrtWhole2880x2160/" + name).c_str(), Whole, kernel, 320, 200, 2880, 2160)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_CrtBall1440x1080/" + name).c_str(), Ball, kernel)->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_SharpWhole1440x1080", SharpWhole)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace spindrel::picture
