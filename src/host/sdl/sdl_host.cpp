#include "host/sdl/sdl_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/machine.h"
#include "host/sdl/gpu_probe.h"
#include "host/sdl/x11_error_guard.h"
#include "host/text_render.h"

namespace spindrel::sdl {
namespace {

// The longest single wait for window events, so that a signal is noticed
// soon even when the window is quiet.
constexpr int kMaxWaitMs = 50;

// The text cursor blinks with the refresh: 8 refreshes on, 8 off.
constexpr std::uint64_t kCursorBlinkRefreshes = 8;

SDL_Rect ToSdl(const Rect& r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }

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

Nanos SdlHost::WallClock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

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
  const Size size = InitialWindowSize(config_.scale, config_.aspect, desktop.w, desktop.h);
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
  bool surface = config_.renderer == Renderer::kSurface || (autoPick && !HasRenderNode());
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
  picture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kTextWidth, kTextHeight);
  if (picture_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(picture_, config_.filter == Filter::kLinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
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
  converted_.assign(static_cast<std::size_t>(kTextWidth) * kTextHeight, 0xFF000000u);
  dirty_.assign(kTextHeight, 1);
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

bool SdlHost::Ending() const { return exitRequested_ || Machine::pendingSignal != 0; }

// --- Time ---------------------------------------------------------------------

void SdlHost::Refresh(Machine& machine, Nanos now) {
  PumpEvents(machine);
  Nanos due = 0;
  bool prepared = false;
  for (;;) {
    if (Ending()) return;
    if (paused_) WaitWhilePaused(machine, now);
    if (Ending()) return;
    if (!prepared) {
      // The picture is drawn while there is time; only handing it to the
      // display waits for the refresh to come due.
      Prepare(machine);
      prepared = true;
      if (workStart_ != 0) delay_.Measured(workStart_, WallClock());
      workStart_ = 0;
    }
    due = pacer_.Schedule(now, WallClock());
    SleepUntil(machine, due);
    if (!paused_) break;
  }
  if (Ending()) return;
  ShowRefresh(machine, due);
  HandBack(machine);
}

void SdlHost::ShowRefresh(Machine& machine, Nanos due) {
  const Nanos wall = WallClock();
  if (!pacer_.TakeFrame(due, wall)) {
    ++counts_.dropped;
    return;
  }
  // With vsync a present waits for the monitor: offer it at most one
  // picture per monitor refresh.
  if (vsyncOn_ && wall - lastPresent_ < monitorPeriod_ / 2) return;
  // A picture that changed during the wait (a resized window) is drawn now.
  if (!Show(machine)) return;
  ++counts_.presented;
  if (lastPresent_ - due > PresentCounts::kLateAfter) ++counts_.late;
}

void SdlHost::HandBack(Machine& machine) {
  const Nanos shown = WallClock();
  Nanos wake = shown;
  if (frameDelay_ && !paused_ && !Ending()) {
    // The keys that arrive until then are seen by the next refresh's work.
    wake = std::max(shown, delay_.WakeAt(pacer_.WallAt(Machine::RefreshTime(machine.refreshCount()))));
    SleepUntil(machine, wake);
  }
  // Waking late counts as part of the work; a pause or the end cuts the wait short.
  workStart_ = std::min(WallClock(), wake);
}

void SdlHost::SleepUntil(Machine& machine, Nanos until) {
  for (;;) {
    if (Ending() || paused_) return;
    const Nanos left = until - WallClock();
    if (left <= 0) return;
    if (left >= kNanosPerMilli) {
      const int ms = static_cast<int>(std::min<Nanos>(left / kNanosPerMilli, kMaxWaitMs));
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, ms) != 0) {
        HandleEvent(machine, event);
        PumpEvents(machine);
      }
    } else {
      const timespec rest{0, static_cast<long>(left)};
      nanosleep(&rest, nullptr);
    }
  }
}

void SdlHost::WaitWhilePaused(Machine& machine, Nanos now) {
  workStart_ = 0;  // a pause is not work
  redraw_ = true;
  Show(machine);
  while (paused_ && !Ending()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kMaxWaitMs * 2) != 0) HandleEvent(machine, event);
    if (redraw_) Show(machine);
  }
  pacer_.Restart(now, WallClock());
}

void SdlHost::SetPaused(bool on) {
  paused_ = on;
  const std::string title = on ? title_ + " - paused (any key goes on)" : title_;
  SDL_SetWindowTitle(window_, title.c_str());
}

void SdlHost::SceneStarted(Machine& /*machine*/, std::string_view name, Nanos /*now*/) {
  title_ = config_.title + " - " + std::string(name);
  SetPaused(paused_);
}

// --- Events -------------------------------------------------------------------

void SdlHost::PumpEvents(Machine& machine) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(machine, event);
}

void SdlHost::HandleEvent(Machine& machine, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window ends the program at once, like a quit key.
      exitRequested_ = true;
      machine.RequestExit(0);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: prescaleStale_ = true; [[fallthrough]];
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          // The whole window is to be painted again.
          barsStale_ = true;
          redraw_ = true;
          break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      converter_ = FrameConverter();
      prescaleStale_ = true;
      redraw_ = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      const bool repeat = event.key.repeat != 0;
      if (paused_) {
        // As on the PC, the key that ends a pause is used up by it.
        if (!repeat && !IsModifierKey(key.scancode)) SetPaused(false);
        break;
      }
      const KeyAction action = TranslateKey(key.scancode, key.mod);
      switch (action.kind) {
        case KeyActionKind::kNone: break;
        case KeyActionKind::kStroke: machine.keyboard().Press(action.stroke); break;
        case KeyActionKind::kBreak:
          if (!repeat) machine.keyboard().Break();
          break;
        case KeyActionKind::kFullscreen:
          if (!repeat) ToggleFullscreen();
          break;
        case KeyActionKind::kScreenshot:
          if (!repeat && config_.screenshot) config_.screenshot(machine);
          break;
        case KeyActionKind::kRecord:
          if (!repeat && config_.record) config_.record(machine);
          break;
        case KeyActionKind::kPause:
          if (!repeat) SetPaused(true);
          break;
      }
      break;
    }
    default: break;
  }
}

void SdlHost::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  prescaleStale_ = true;
  barsStale_ = true;
  redraw_ = true;
}

// --- Pictures -----------------------------------------------------------------

bool SdlHost::CursorOn(const Machine& machine) const {
  return (machine.refreshCount() / kCursorBlinkRefreshes) % 2 == 0;
}

void SdlHost::Prepare(const Machine& machine) {
  if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) return;
  if (!redraw_ && !converter_.Changed(machine, CursorOn(machine))) return;
  Draw(machine);
  drawn_ = true;
}

bool SdlHost::Show(const Machine& machine) {
  Prepare(machine);
  if (!drawn_) return false;
  Present();
  drawn_ = false;
  lastPresent_ = WallClock();
  return true;
}

void SdlHost::Draw(const Machine& machine) {
  ConvertIfChanged(machine);
  redraw_ = false;
  if (onSurface_) {
    DrawOnSurface();
  } else {
    DrawWithRenderer();
  }
}

void SdlHost::ConvertIfChanged(const Machine& machine) {
  const bool cursor = CursorOn(machine);
  if (!converter_.Changed(machine, cursor)) return;
  const int w = FrameConverter::WidthOf(machine.mode());
  if (onSurface_) {
    converter_.Convert(machine, cursor, converted_.data(), w);
    const auto& rows = converter_.dirtyRows();
    for (std::size_t y = 0; y < rows.size(); ++y) dirty_[y] |= rows[y];
  } else {
    const SDL_Rect area{0, 0, w, FrameConverter::HeightOf(machine.mode())};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, &area, &pixels, &pitch) != 0) return;
    converter_.Convert(machine, cursor, static_cast<std::uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(picture_);
  }
  if (machine.mode() != shownMode_) barsStale_ = true;
  shownMode_ = machine.mode();
  prescaleStale_ = true;
}

void SdlHost::Present() {
  if (!onSurface_) {
    SDL_RenderPresent(renderer_);
    return;
  }
  if (fullUpdate_) {
    SDL_UpdateWindowSurface(window_);
  } else if (!updateRects_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, updateRects_.data(), static_cast<int>(updateRects_.size()));
  }
  fullUpdate_ = false;
  updateRects_.clear();
}

void SdlHost::DrawOnSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const int w = FrameConverter::WidthOf(shownMode_);
  const int h = FrameConverter::HeightOf(shownMode_);
  const Rect dest = FitPicture(w, h, config_.aspect, surface->w, surface->h);
  if (!scaler_.ConfiguredFor(w, h, dest.w, dest.h, config_.filter)) {
    scaler_.Configure(w, h, dest.w, dest.h, config_.filter);
    barsStale_ = true;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (barsStale_) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const int pitch = surface->pitch / 4;
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(dest.y) * pitch + dest.x;
  // Only the rows that changed are scaled and sent again, unless the whole
  // window needs painting.
  const auto bands = scaler_.Scale(converted_.data(), w, pixels, pitch, barsStale_ ? nullptr : dirty_.data());
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  std::fill(dirty_.begin(), dirty_.end(), 0);
  if (barsStale_) {
    fullUpdate_ = true;
    barsStale_ = false;
  } else {
    for (const auto& b : bands) updateRects_.push_back(SDL_Rect{dest.x, dest.y + b.first, dest.w, b.end - b.first});
  }
}

bool SdlHost::ReadPixels(std::vector<std::uint32_t>& pixels, int& w, int& h) {
  if (!onSurface_) {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    pixels.resize(static_cast<std::size_t>(w) * h);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  w = surface->w;
  h = surface->h;
  pixels.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * surface->pitch);
    for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = row[x] | 0xFF000000u;
  }
  return true;
}

bool SdlHost::EnsurePrescaleTarget(int w, int h) {
  if (prescaled_ != nullptr && prescaledSize_ == Size{w, h}) return true;
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  prescaledSize_ = {};
  if (!SDL_RenderTargetSupported(renderer_)) return false;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 &&
      (w > info.max_texture_width || h > info.max_texture_height)) {
    return false;
  }
  prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (prescaled_ == nullptr) return false;
  SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  prescaledSize_ = {w, h};
  prescaleStale_ = true;
  return true;
}

void SdlHost::DrawWithRenderer() {
  const int w = FrameConverter::WidthOf(shownMode_);
  const int h = FrameConverter::HeightOf(shownMode_);
  const SDL_Rect source{0, 0, w, h};
  int outW = 0;
  int outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const Rect dest = FitPicture(w, h, config_.aspect, outW, outH);
  const SDL_Rect target = ToSdl(dest);

  bool viaPrescale = false;
  if (config_.filter == Filter::kSharp) {
    const Size k = SharpPrescale(w, h, dest.w, dest.h);
    const bool exact = k.w * w == dest.w && k.h * h == dest.h;
    if (!exact && EnsurePrescaleTarget(k.w * w, k.h * h)) {
      if (prescaleStale_) {
        SDL_SetRenderTarget(renderer_, prescaled_);
        SDL_RenderCopy(renderer_, picture_, &source, nullptr);
        prescaleStale_ = false;
      }
      viaPrescale = true;
    }
  }
  SDL_SetRenderTarget(renderer_, nullptr);
  if (dest.w != outW || dest.h != outH) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  if (viaPrescale) {
    SDL_RenderCopy(renderer_, prescaled_, nullptr, &target);
  } else {
    SDL_RenderCopy(renderer_, picture_, &source, &target);
  }
}

}  // namespace spindrel::sdl
