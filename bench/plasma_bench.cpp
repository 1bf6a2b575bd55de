// Host-time figures for the plasma scene: generating the image, and drawing
// lens frames (with the lens's pace on the emulated machine as a counter).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/machine.h"
#include "core/platform.h"
#include "core/vga.h"
#include "host/headless/headless_host.h"
#include "scenes/plasma/palette_tick.h"
#include "scenes/plasma/plasma_image.h"
#include "scenes/plasma/plasma_lens.h"
#include "scenes/plasma/plasma_palettes.h"

namespace spindrel {
namespace {

// The generator as LoadOrMakePlasma runs it when there is no cache file:
// four seeded corners, then the subdivision (37,973 quit checks included).
void BM_GeneratePlasma(benchmark::State& state) {
  HeadlessHost host;
  Machine pc(host);
  auto image = std::make_unique<PlasmaImageBytes>();
  PlasmaImage = image.get();
  std::uint32_t seed = 1;
  for (auto _ : state) {
    image->fill(0);
    RandSeed(seed++);
    PutImagePixel(0, 0, static_cast<std::uint8_t>(Random(127) + 1));
    PutImagePixel(319, 0, static_cast<std::uint8_t>(Random(127) + 1));
    PutImagePixel(319, 199, static_cast<std::uint8_t>(Random(127) + 1));
    PutImagePixel(0, 199, static_cast<std::uint8_t>(Random(127) + 1));
    Subdivide(0, 0, 319, 199);
    benchmark::DoNotOptimize(image->data());
  }
  PlasmaImage = nullptr;
}
BENCHMARK(BM_GeneratePlasma)->Unit(benchmark::kMillisecond);

// Lens frames as LensLoop draws them, with the palette rotation attached as
// in the scene. virtual_fps: frames per second of virtual time at the
// default speed (486).
void BM_LensFrame(benchmark::State& state) {
  HeadlessHost host;
  Machine pc(host);
  pc.SetMode13h();
  BuildPlasmaMasterPalette();
  BuildPlasmaSparePalette();
  auto image = std::make_unique<PlasmaImageBytes>();
  for (int i = 0; i < kPlasmaImageSize; ++i) (*image)[i] = static_cast<std::uint8_t>(128 + (i * 7 + i / 320) % 127);
  PlasmaImage = image.get();
  PaletteTickInstalled tick;
  LensCourse lens;
  const Nanos start = pc.Now();
  std::int64_t frames = 0;
  for (auto _ : state) {
    MoveLens(lens);
    DrawLens(lens.x, lens.y);
    benchmark::DoNotOptimize(KeyPressed());
    ++frames;
  }
  const double seconds = static_cast<double>(pc.Now() - start) / kNanosPerSecond;
  state.counters["virtual_fps"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
  PlasmaImage = nullptr;
}
BENCHMARK(BM_LensFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spindrel
