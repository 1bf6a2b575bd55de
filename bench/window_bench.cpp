// What the window costs. Two kinds of figures:
//
//   spindrel_window_bench [benchmark options]
//     Google Benchmark: converting one picture (mode 13h, text mode) and
//     converting plus presenting one changed picture in a real window
//     (needs a display; bench/window_cpu.sh runs it under Xvfb).
//
//   spindrel_window_bench --play [program options]
//     The program's own entry and window around a busy stand-in for the
//     demo: the palette rotated at every refresh (a new picture each time)
//     and unpaced drawing in between, until --until. bench/window_cpu.sh
//     times it for the CPU share of a windowed run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/run.h"
#include "core/machine.h"
#include "core/platform.h"
#include "core/vga.h"
#include "host/headless/headless_host.h"
#include "host/sdl/sdl_host.h"
#include "picture/frame_converter.h"

namespace spindrel {
namespace {

void FillPattern(Machine& pc) {
  for (int i = 0; i < 64000; ++i) pc.vram[i] = static_cast<std::uint8_t>((i % 320) ^ (i / 320));
}

void BM_ConvertMode13h(benchmark::State& state) {
  HeadlessHost host;
  Machine pc(host);
  pc.SetMode13h();
  FillPattern(pc);
  picture::FrameConverter conv;
  std::vector<std::uint32_t> pixels(720 * 400);
  std::uint8_t n = 0;
  for (auto _ : state) {
    pc.vram[12345] = ++n;  // a new picture each time
    conv.Convert(pc, true, pixels.data(), 320);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_ConvertMode13h);

void BM_ConvertTextMode(benchmark::State& state) {
  HeadlessHost host;
  Machine pc(host);
  for (int i = 0; i < 4096; ++i) pc.romFont[i] = static_cast<std::uint8_t>(i * 37);
  pc.text().Clear(0x1F);
  for (int i = 0; i < 1999; ++i) pc.text().Put(static_cast<std::uint8_t>('A' + i % 26));
  picture::FrameConverter conv;
  std::vector<std::uint32_t> pixels(720 * 400);
  bool cursor = false;
  for (auto _ : state) {
    cursor = !cursor;
    conv.Convert(pc, cursor, pixels.data(), 720);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_ConvertTextMode);

// Converting and presenting a changed picture in the window, as a refresh
// does, at the window's first size: every row new (new colours, as palette
// rotation gives) or one point changed (as a scene drawing a little at each
// refresh gives). Process CPU time, so that a renderer's helper threads
// count too.
enum class Change { kAllRows, kOnePoint };

void PresentBench(benchmark::State& state, picture::Filter filter, bool text, Change change) {
  sdl::WindowConfig config;
  config.filter = filter;
  std::string error;
  auto host = sdl::SdlHost::Create(config, error);
  if (!host) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  Machine pc(*host);
  if (!text) {
    pc.SetMode13h();
    FillPattern(pc);
  } else {
    pc.text().Clear(0x1F);
    pc.text().Write("The quick brown fox jumps over the lazy dog.");
  }
  host->Show(pc);
  std::uint8_t n = 0;
  for (auto _ : state) {
    ++n;
    if (text) {
      pc.text().Put(static_cast<std::uint8_t>('a' + n % 26));
    } else if (change == Change::kOnePoint) {
      pc.vram[12345] = n;
    } else {
      pc.PortDacWriteIndex(7);
      pc.PortDacWriteData(n & 63);
    }
    host->Show(pc);
  }
  std::string how = "surface";
  SDL_RendererInfo info;
  if (!host->drawsOnSurface() && SDL_GetRendererInfo(host->renderer(), &info) == 0) how = info.name;
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(host->window(), &w, &h);
  state.SetLabel(how + " " + std::to_string(w) + "x" + std::to_string(h));
}

void BM_PresentMode13hSharpAllRows(benchmark::State& s) {
  PresentBench(s, picture::Filter::kSharp, false, Change::kAllRows);
}
void BM_PresentMode13hNearestAllRows(benchmark::State& s) {
  PresentBench(s, picture::Filter::kNearest, false, Change::kAllRows);
}
void BM_PresentMode13hSharpOnePoint(benchmark::State& s) {
  PresentBench(s, picture::Filter::kSharp, false, Change::kOnePoint);
}
void BM_PresentTextSharp(benchmark::State& s) { PresentBench(s, picture::Filter::kSharp, true, Change::kAllRows); }
BENCHMARK(BM_PresentMode13hSharpAllRows)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentMode13hNearestAllRows)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentMode13hSharpOnePoint)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentTextSharp)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The busy stand-in for the demo.
void Busy() {
  InitConsole();
  SetMode13h();
  for (int i = 0; i < 256; ++i) {
    MasterPalette[i * 3] = static_cast<std::uint8_t>(i / 4);
    MasterPalette[i * 3 + 1] = static_cast<std::uint8_t>(63 - i / 4);
    MasterPalette[i * 3 + 2] = static_cast<std::uint8_t>((i * 3) % 64);
  }
  for (std::int16_t y = 0; y < 200; ++y) {
    for (std::int16_t x = 0; x < 320; ++x) PutPixel(x, y, static_cast<std::uint8_t>((x + y) & 255));
  }
  std::uint16_t seed = 1;
  for (;;) {
    RotatePalette(MasterPalette, 1, 255, 1);  // waits for the retrace: one new picture per refresh
    for (int i = 0; i < 4000; ++i) {          // a scene's unpaced drawing
      seed = static_cast<std::uint16_t>(seed * 25173u + 13849u);
      PutPixel(static_cast<std::int16_t>(seed % 320), static_cast<std::int16_t>((seed >> 7) % 200),
               static_cast<std::uint8_t>(seed >> 8));
    }
    if (KeyPressed()) ReadKey();
  }
}

}  // namespace
}  // namespace spindrel

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--play") == 0) {
    argv[1] = argv[0];
    return spindrel::app::RunProgram(argc - 1, argv + 1, &spindrel::Busy);
  }
  benchmark::Initialize(&argc, argv);
  // Video stays up between the windows the benchmarks open (SDL's X11
  // support does not start a second time in one process).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const bool video = SDL_Init(SDL_INIT_VIDEO) == 0;
  benchmark::RunSpecifiedBenchmarks();
  if (video) SDL_Quit();
  benchmark::Shutdown();
  return 0;
}
