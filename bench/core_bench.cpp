// The innermost operations on the host: pixel access, lines, palette uploads.
#include <benchmark/benchmark.h>

#include "core/lines.h"
#include "core/vga.h"
#include "host/headless/headless_host.h"

namespace spindrel {
namespace {

void BM_PutGetPixel(benchmark::State& state) {
  HeadlessHost host;
  Machine pc(host);
  std::int16_t x = 0;
  for (auto _ : state) {
    // Each pass reads and rewrites every row of column x, 200 GetPixel plus 200 PutPixel calls,
    // giving the 400 accesses counted below; x then wraps from 319 to 0.
    for (std::int16_t y = 0; y < 200; ++y) PutPixel(x, y, static_cast<std::uint8_t>(GetPixel(x, y) + 1));
    x = static_cast<std::int16_t>((x + 1) % 320);
  }
  state.SetItemsProcessed(state.iterations() * 400);  // pixel accesses
}
BENCHMARK(BM_PutGetPixel);

void BM_DrawLineIncrement(benchmark::State& state) {
  HeadlessHost host;
  Machine pc(host);
  // Selects PlotIncrement as the plot routine for the timed lines.
  PlotProc = &PlotIncrement;
  std::int16_t y = 0;
  for (auto _ : state) {
    // Each line spans 319 steps in x, and y cycles through 0..199 to vary the slope; for example,
    // y=0 gives the full diagonal to (319,199).
    DrawLine(0, y, 319, static_cast<std::int16_t>(199 - y), 1);
    y = static_cast<std::int16_t>((y + 1) % 200);
  }
  state.SetItemsProcessed(state.iterations() * 319);  // points
}
BENCHMARK(BM_DrawLineIncrement);

void BM_UploadPalette(benchmark::State& state) {
  HeadlessHost host;
  Machine pc(host);
  for (auto _ : state) UploadPalette();  // each waits for the next retrace
  // Converts the virtual clock from nanoseconds to milliseconds and averages it over the uploads.
  state.counters["virtual_ms_per_upload"] =
      benchmark::Counter(static_cast<double>(pc.Now()) / 1e6 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UploadPalette);

}  // namespace
}  // namespace spindrel
