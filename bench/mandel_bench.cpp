// Figures for the Mandelbrot scene: the host time of rendering the image, and
// the virtual time the reveal's 5000 frames take at each speed setting.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/clock.h"
#include "core/machine.h"
#include "core/vga.h"
#include "host/headless/headless_host.h"
#include "scenes/mandel/mandel_image.h"
#include "scenes/mandel/mandel_reveal.h"

namespace spindrel {
namespace {

void BM_RenderMandelbrot(benchmark::State& state) {
  HeadlessHost host;
  Machine pc(host);
  auto image = std::make_unique<MandelPicture>();
  for (auto _ : state) {
    RenderMandelbrot(*image, kMandelLimit, -2.0, 1.25, 2.5, -2.5);
    benchmark::DoNotOptimize(image->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderMandelbrot)->Unit(benchmark::kMillisecond);

// The reveal without a key, on the rendered image. Counters: virtual seconds
// for all 5000 frames, and frames per virtual second.
void BM_RevealVirtualTime(benchmark::State& state) {
  auto image = std::make_unique<MandelPicture>();
  double seconds = 0;
  for (auto _ : state) {
    HeadlessHost host;
    Machine pc(host, state.range(0));
    RenderMandelbrot(*image, kMandelLimit, -2.0, 1.25, 2.5, -2.5);
    SetMode13h();
    pc.Sync();
    const Nanos start = pc.Now();
    const std::int16_t frames = RevealLoop(*image);
    pc.Sync();
    seconds = static_cast<double>(pc.Now() - start) / kNanosPerSecond;
    benchmark::DoNotOptimize(frames);
  }
  state.counters["virtual_s"] = seconds;
  state.counters["frames_per_virtual_s"] = kRevealLastFrame / seconds;
}
BENCHMARK(BM_RevealVirtualTime)
    ->Arg(kSpeed386)
    ->Arg(kSpeed486)
    ->Arg(kSpeedPentium)
    ->ArgName("ops_per_s")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spindrel
