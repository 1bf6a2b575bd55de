// Opening the window: starting SDL's video quietly and quickly, the
// window's first size, and the choice between SDL's renderer and drawing on
// the window's own surface.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/sdl/gpu_probe.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/x11_error_guard.h"
#include "picture/text_render.h"

namespace spindrel::sdl {
namespace {

// Sets an environment variable until the end of a scope, then puts back what
// was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

bool SessionBusSocketExists() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat st {};
  return stat((std::string(runtime) + "/bus").c_str(), &st) == 0;
}

// SDL_Init for video. Without XDG_RUNTIME_DIR and WAYLAND_DISPLAY there is
// no Wayland display to find, but SDL's probe for one still prints a line of
// its own on stderr; that line is kept off the terminal, so that a machine
// without a display gets only our one-line hint.
//
// Under X11, SDL opens an input method for text input, and Xlib reads and
// parses the locale's whole table of compose sequences for it (a tenth of
// the time to the first picture). Keys are read here by their position, never
// composed into text, so Xlib is pointed at an empty table while SDL starts;
// the variable is put back at once, so that nothing else (a recording's
// ffmpeg) sees it.
//
// SDL also connects to the D-Bus session bus as it starts (for screensaver
// inhibition and input methods). Where there is none (no address set, no
// bus socket in XDG_RUNTIME_DIR: a bare X server, a remote session), D-Bus
// would try to start one by running dbus-launch, which takes a while and
// can leave a bus daemon behind; SDL is told there is no bus instead.
bool InitVideo() {
  const ScopedEnv noCompose("XCOMPOSEFILE", "/dev/null");
  std::optional<ScopedEnv> noBus;
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr && !SessionBusSocketExists()) {
    noBus.emplace("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  }
  const bool quietProbe = std::getenv("XDG_RUNTIME_DIR") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
  int savedStderr = -1;
  if (quietProbe) {
    std::fflush(stderr);
    savedStderr = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedStderr >= 0 && devNull >= 0) dup2(devNull, STDERR_FILENO);
    if (devNull >= 0) close(devNull);
  }
  GuardAgainstLateWakeupErrors();
  const bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  if (savedStderr >= 0) {
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
  }
  return ok;
}

// True when the renderer draws with OpenGL rasterised by the processor
// (Mesa's llvmpipe or softpipe).
bool SoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  const std::string name = info.name;
  if (name != "opengl" && name != "opengles2") return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* text = getString(kGlRenderer);
  return text != nullptr && IsSoftwareRasteriser(reinterpret_cast<const char*>(text));
}

// Counts of the windows this process has closed.
PresentCounts closedCounts;

}  // namespace

SdlHost::SdlHost(const WindowConfig& config) : config_(config), title_(config.title), fullscreen_(config.fullscreen) {}

std::unique_ptr<SdlHost> SdlHost::Create(const WindowConfig& config, std::string& error) {
  std::unique_ptr<SdlHost> host(new SdlHost(config));
  if (!host->Open(error)) return nullptr;
  return host;
}

bool SdlHost::Open(std::string& error) {
  // The program turns SIGINT and SIGTERM into an orderly end itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // A window drawn in memory (ours, or SDL's software renderer) goes
  // straight to the display server, not through OpenGL again.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!InitVideo()) {
    error = SDL_GetError();
    return false;
  }
  sdlStarted_ = true;
  // SDL falls back to drawing into memory when it finds no display; that
  // only makes sense when asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // or the variable SDL_VIDEODRIVER
  if ((driver == "offscreen" || driver == "dummy") &&
      (asked == nullptr || std::string(asked).find(driver) == std::string::npos)) {
    error = "no display found";
    return false;
  }

  SDL_Rect desktop{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) desktop = SDL_Rect{0, 0, mode.w, mode.h};
  }
  const picture::Size size = picture::InitialWindowSize(config_.scale, config_.aspect, desktop.w, desktop.h);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ =
      SDL_CreateWindow(config_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 160, 120);

  SDL_DisplayMode mode;
  const int rate = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  monitorPeriod_ = kNanosPerSecond / rate;

  // The GPU renderer only where a graphics card draws: OpenGL rasterised by
  // the processor costs far more than scaling in memory, and loading it takes
  // time and memory. Where there is no render node, OpenGL is not even tried.
  const bool rendererAsked = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  const bool autoPick = config_.renderer == Renderer::kAuto && !rendererAsked;
  // The CRT look is made by the processor at the final size: a graphics
  // card would only copy it, so it goes on the surface.
  bool surface =
      config_.renderer == Renderer::kSurface || (autoPick && !HasRenderNode()) || config_.look != picture::Look::kSharp;
  if (!surface) {
    if (!OpenRenderer(error)) {
      if (!autoPick) return false;
      surface = true;
    } else if (autoPick) {
      SDL_RendererInfo info;
      const bool accelerated =
          SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) != 0;
      surface = !accelerated || SoftwareGl(renderer_);
    }
  }
  if (surface) {
    CloseRenderer();
    // A surface that is not 32-bit (a 16-bit X display) is left to SDL's renderer.
    if (!OpenSurface() && !OpenRenderer(error)) return false;
  }
  frameDelay_ = config_.frameDelay && !vsyncOn_;

  // Keys are read by position; no text input, no input method.
  SDL_StopTextInput();
  if (fullscreen_) SDL_ShowCursor(SDL_DISABLE);

  return true;
}

bool SdlHost::OpenRenderer(std::string& error) {
  const Uint32 vsync = config_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsync);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, vsync);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info;
  vsyncOn_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, picture::kTextWidth,
                               picture::kTextHeight);
  if (picture_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(picture_,
                          config_.filter == picture::Filter::kLinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void SdlHost::CloseRenderer() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  prescaled_ = nullptr;
  picture_ = nullptr;
  renderer_ = nullptr;
  vsyncOn_ = false;
}

bool SdlHost::OpenSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  const Uint32 format = surface->format->format;
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) return false;
  onSurface_ = true;
  vsyncOn_ = false;
  converted_.assign(static_cast<std::size_t>(picture::kTextWidth) * picture::kTextHeight, 0xFF000000u);
  dirty_.assign(picture::kTextHeight, 1);
  // The first picture, a moment away, paints the whole window.
  barsStale_ = true;
  return true;
}

SdlHost::~SdlHost() {
  closedCounts.presented += counts_.presented;
  closedCounts.late += counts_.late;
  closedCounts.dropped += counts_.dropped;
  CloseRenderer();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (sdlStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }
}

PresentCounts SdlHost::ClosedWindowCounts() { return closedCounts; }

}  // namespace spindrel::sdl
