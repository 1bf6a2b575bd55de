// Recording speed in host time: a scene runs on the virtual PC at the default
// speed (486) for four virtual seconds (280 display refreshes) while a
// recorder takes every refresh, as --record does. Items per second are
// display refreshes recorded per second of host time; the demo itself shows
// 70.086 a second, so a figure above that records faster than the demo plays.
// "none" runs the scene without recording, for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/files/console_font.h"
#include "app/record/recorder.h"
#include "core/machine.h"
#include "core/vga.h"
#include "scenes/credits/credits_scene.h"
#include "scenes/orbit/balls.h"
#include "scenes/orbit/orbit_scene.h"
#include "scenes/program_globals.h"
#include "scenes/shared/glow_brush.h"

namespace spindrel {
namespace {

constexpr std::uint64_t kRefreshes = 280;

// Hands every refresh to the recorder and ends the run after kRefreshes.
class RecordingHost : public HostPort {
 public:
  explicit RecordingHost(app::Recorder* recorder) : recorder_(recorder) {}
  void Refresh(Machine& machine, Nanos now) override {
    if (recorder_ != nullptr) recorder_->AddFrame(machine, now);
    if (++refreshes_ >= kRefreshes) machine.RequestExit(0);
  }

 private:
  app::Recorder* recorder_;
  std::uint64_t refreshes_ = 0;
};

void OrbitWithThreeBalls() {
  SetMode13h();
  InitGlowPaletteAndBalls();
  BrushRadius = 8;
  ColorFloor = 8;
  GlowMode = 0;
  GlowFloorOn = 1;
  BallCount = 3;
  MasterPalette[8 * 3 + 1] = 0;
  UploadPalette();
  std::fill_n(Pc().vram.begin(), 64000, std::uint8_t{8});
  OrbitScene();
}

void Credits() {
  SetMode13h();
  CreditsScene();
}

void RecordScene(benchmark::State& state, void (*scene)(), const char* file) {
  app::Font8x16 font{};
  std::string error;
  if (!app::LoadSystemFont("", font, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "spindrel-record-bench";
  std::filesystem::create_directories(dir);
  const std::string path = file != nullptr ? (dir / file).string() : "";
  std::uint64_t recorded = 0;
  for (auto _ : state) {
    ResetProgramGlobals();
    std::unique_ptr<app::Recorder> recorder;
    if (file != nullptr) recorder = std::make_unique<app::Recorder>();
    RecordingHost host(recorder.get());
    Machine pc(host);
    pc.romFont = font;
    pc.fixedSeed = 1;
    pc.randSeed = 1;
    if (recorder && !recorder->Start(path, pc, 0)) {
      state.SkipWithError("cannot start the recording");
      return;
    }
    try {
      scene();
    } catch (const ProgramExit&) {
    }
    if (recorder) {
      recorder->Stop(pc.Now());
      if (recorder->failed()) {
        state.SkipWithError("the recording failed");
        return;
      }
    }
    recorded += kRefreshes;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(recorded));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

BENCHMARK_CAPTURE(RecordScene, orbit2_none, &OrbitWithThreeBalls, nullptr)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(RecordScene, orbit2_gif, &OrbitWithThreeBalls, "r.gif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RecordScene, orbit2_png, &OrbitWithThreeBalls, "frames/")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(RecordScene, orbit2_mp4, &OrbitWithThreeBalls, "r.mp4")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RecordScene, orbit2_mkv, &OrbitWithThreeBalls, "r.mkv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RecordScene, orbit2_webm, &OrbitWithThreeBalls, "r.webm")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(RecordScene, credits_none, &Credits, nullptr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RecordScene, credits_gif, &Credits, "r.gif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RecordScene, credits_png, &Credits, "frames/")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RecordScene, credits_mp4, &Credits, "r.mp4")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace spindrel
