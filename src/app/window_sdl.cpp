// The window host of this build: the SDL2 window, with F12 saving the picture
// as a snapshot does and Shift+F12 starting and stopping a recording into the
// current directory.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "app/record/recorder.h"
#include "app/record/snapshot.h"
#include "app/window.h"
#include "host/sdl/sdl_host.h"

namespace spindrel::app {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// spindrel-YYYYMMDD-HHMMSS.png in the current directory, with -2, -3...
// added when that name is taken.
std::string ScreenshotName() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string("spindrel-") + stamp;
  std::string name = base + ".png";
  for (int n = 2; Exists(name); ++n) name = base + "-" + std::to_string(n) + ".png";
  return name;
}

void SaveScreenshot(const Machine& machine) {
  const std::string name = ScreenshotName();
  std::string error;
  if (WriteSnapshot(machine, name, error)) {
    std::fprintf(stderr, "spindrel: screenshot saved as %s\n", name.c_str());
  } else {
    std::fprintf(stderr, "spindrel: cannot save screenshot \"%s\": %s\n", name.c_str(), error.c_str());
  }
}

// The window, and the recording that Shift+F12 starts and stops: every display
// refresh goes to the recorder while it runs.
class RecordingWindow : public HostPort {
 public:
  void Refresh(Machine& machine, Nanos now) override {
    window->Refresh(machine, now);
    recorder.AddFrame(machine, now);
  }
  Nanos NextWakeup() const override { return window->NextWakeup(); }
  void Wakeup(Machine& machine, Nanos now) override { window->Wakeup(machine, now); }
  void SceneStarted(Machine& machine, std::string_view name, Nanos now) override {
    window->SceneStarted(machine, name, now);
  }
  bool RealTime() const override { return window->RealTime(); }
  Nanos WallNow() const override { return window->WallNow(); }

  Recorder recorder;  // completes a recording still running when the window goes
  std::unique_ptr<sdl::SdlHost> window;
};

}  // namespace

std::unique_ptr<HostPort> MakeWindowHost(const Options& options, std::string& error) {
  sdl::WindowConfig config;
  config.fullscreen = options.fullscreen;
  config.scale = options.scale;
  config.filter = options.filter == "nearest"  ? picture::Filter::kNearest
                  : options.filter == "linear" ? picture::Filter::kLinear
                                               : picture::Filter::kSharp;
  config.aspect = options.aspect == "square" ? picture::Aspect::kSquare : picture::Aspect::kCrt;
  config.look = options.look == "sharp" ? picture::Look::kSharp : picture::Look::kCrt;
  config.vsync = options.vsync;
  config.renderer = options.renderer == "gpu"       ? sdl::Renderer::kGpu
                    : options.renderer == "surface" ? sdl::Renderer::kSurface
                                                    : sdl::Renderer::kAuto;
  // A machine that follows the wall clock computes all the time: nothing to
  // gain from handing it back late.
  config.frameDelay = !options.speedMax;
  config.screenshot = &SaveScreenshot;
  auto host = std::make_unique<RecordingWindow>();
  Recorder& recorder = host->recorder;
  config.record = [&recorder](const Machine& machine) { recorder.Toggle(machine, machine.Now()); };
  std::string why;
  host->window = sdl::SdlHost::Create(config, why);
  if (!host->window) {
    error = "cannot open a window (" + why +
            "); without a display, run with --headless (and --snapshot WHEN:FILE.png to see pictures)";
    return nullptr;
  }
  return host;
}

std::string WindowStats() {
  const sdl::PresentCounts counts = sdl::SdlHost::ClosedWindowCounts();
  return std::to_string(counts.presented) + " pictures shown, " + std::to_string(counts.late) + " late, " +
         std::to_string(counts.dropped) + " dropped";
}

}  // namespace spindrel::app
