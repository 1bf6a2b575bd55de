// The window: shows the virtual PC's display in an SDL2 window, feeds the
// window's keys into its keyboard, and holds its clock to the wall clock.
// Its parts: window_open.cpp (starting SDL, the renderer's choice),
// window_events.cpp (events and keys), window_draw*.cpp (the picture, on the
// surface or through the renderer), window_pacing.cpp (the wall clock).
#pragma once

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/host_port.h"
#include "host/pacing/frame_delay.h"
#include "host/pacing/frame_pacer.h"
#include "host/sdl/key_map.h"
#include "picture/crt_filter.h"
#include "picture/crt_look.h"
#include "picture/frame_converter.h"
#include "picture/layout.h"
#include "picture/scaler.h"

namespace spindrel::sdl {

// How pictures reach the window: through SDL's renderer (a graphics card
// scales them), or scaled in memory into the window's own surface and handed
// to the display server as they are (cheaper when there is no graphics card to
// do it, and OpenGL is never loaded).
enum class Renderer { kAuto, kGpu, kSurface };

// What the window's refreshes came to: pictures presented, those presented
// more than kLateAfter after their refresh was due, and refreshes dropped
// because the host fell behind.
struct PresentCounts {
  static constexpr Nanos kLateAfter = 2 * kNanosPerMilli;
  std::uint64_t presented = 0;
  std::uint64_t late = 0;
  std::uint64_t dropped = 0;
};

struct WindowConfig {
  std::string title = "Spindrel";
  bool fullscreen = false;
  int scale = 0;  // first size as a multiple of 320 x 240; 0 picks one
  picture::Filter filter = picture::Filter::kSharp;
  picture::Aspect aspect = picture::Aspect::kCrt;
  // kCrt: the CRT look, made by the processor at the window's size and
  // drawn on the surface whatever `renderer` says; the sharp filter while
  // the window is too small for it.
  picture::Look look = picture::Look::kSharp;
  bool vsync = false;
  // kAuto: the GPU renderer when there is a graphics card (a DRI render node,
  // and OpenGL not rasterised by the processor) or when SDL_RENDER_DRIVER
  // names a renderer; the surface otherwise.
  Renderer renderer = Renderer::kAuto;
  // Hands the machine back to compute each refresh as late as is safe before
  // it is due (see FrameDelay). Off for a machine that follows the wall clock
  // (--speed max), which is busy all the time anyway; --vsync turns it off.
  bool frameDelay = true;
  // Called for F12 with the machine whose picture is to be saved.
  std::function<void(const Machine&)> screenshot;
  // Called for Shift+F12: starts or stops a recording.
  std::function<void(const Machine&)> record;
};

class SdlHost : public HostPort {
 public:
  // Opens the window; nullptr with a reason when SDL cannot.
  static std::unique_ptr<SdlHost> Create(const WindowConfig& config, std::string& error);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  void Refresh(Machine& machine, Nanos now) override;
  // The title bar names the scene playing.
  void SceneStarted(Machine& machine, std::string_view name, Nanos now) override;
  bool RealTime() const override { return true; }
  Nanos WallNow() const override { return pacer_.VirtualAt(WallClock()); }

  // Draws the machine's picture into the back buffer (converting it only when
  // it changed) without presenting it.
  void Draw(const Machine& machine);
  // Draws the picture into the back buffer when it changed or the window
  // needs it, to be presented by the next Show.
  void Prepare(const Machine& machine);
  // Prepares and presents what was drawn and not yet presented; true when it
  // presented.
  bool Show(const Machine& machine);

  SDL_Window* window() const { return window_; }
  // nullptr when drawing on the window's surface.
  SDL_Renderer* renderer() const { return renderer_; }
  bool drawsOnSurface() const { return onSurface_; }
  const PresentCounts& counts() const { return counts_; }
  // The counts of every window this process has closed, for tests and
  // benchmarks around the program's own entry.
  static PresentCounts ClosedWindowCounts();
  // What the window shows (after Draw), as ARGB rows; for tests.
  bool ReadPixels(std::vector<std::uint32_t>& pixels, int& w, int& h);
  bool paused() const { return paused_; }
  // Handles one window event (keys go to the machine's keyboard; F12 and
  // Shift+F12 wait for RunWindowActions).
  void HandleEvent(Machine& machine, const SDL_Event& event);
  // Does what the window's own keys asked for since it last ran (each
  // refresh, once its picture is shown).
  void RunWindowActions(Machine& machine);

  // Monotonic wall clock in nanoseconds.
  static Nanos WallClock();

 private:
  explicit SdlHost(const WindowConfig& config);
  bool Open(std::string& error);
  void PumpEvents(Machine& machine);
  // Sleeps until wall time `until`, handling events meanwhile; returns early
  // when the program is to end, or with `untilKey` when a key was typed on
  // the PC keyboard.
  void SleepUntil(Machine& machine, Nanos until, bool untilKey = false);
  // Presents the refresh at virtual time `now`, due at wall time `due`,
  // unless it is dropped.
  void ShowRefresh(Machine& machine, Nanos now, Nanos due);
  // Waits for most of the time left to the next refresh before the machine
  // goes on to compute it.
  void HandBack(Machine& machine);
  void WaitWhilePaused(Machine& machine, Nanos now);
  bool Ending() const;
  void ToggleFullscreen();
  void SetPaused(bool on);
  bool OpenRenderer(std::string& error);
  bool OpenSurface();
  void CloseRenderer();
  void ConvertIfChanged(const Machine& machine);
  void DrawWithRenderer();
  void DrawOnSurface();
  void Present();
  bool EnsurePrescaleTarget(int w, int h);

  WindowConfig config_;
  std::string title_;  // the title bar: the program and the scene playing
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;    // streaming, 720 x 400, the picture top-left
  SDL_Texture* prescaled_ = nullptr;  // render target of the sharp filter
  picture::Size prescaledSize_;
  bool sdlStarted_ = false;

  bool onSurface_ = false;
  picture::PictureScaler scaler_;
  picture::CrtFilter crt_;
  bool crtNoted_ = false;                 // said the window is too small for the look
  std::vector<std::uint32_t> converted_;  // the picture, for drawing on the surface
  bool barsStale_ = true;                 // the whole window needs painting
  picture::Rect paintedArea_;             // where the picture was when the window was last painted
  std::vector<std::uint8_t> dirty_;       // picture rows changed since last drawn
  bool fullUpdate_ = false;               // send the whole window at the next present
  std::vector<SDL_Rect> updateRects_;     // or these parts of it

  picture::FrameConverter converter_;
  host::FramePacer pacer_;
  host::FrameDelay delay_;
  bool frameDelay_ = false;
  Nanos workStart_ = 0;         // wall time the machine was handed back; 0: not yet
  bool startedAtOnce_ = false;  // handed back without the frame delay's wait
  bool keyTyped_ = false;       // a key went to the PC keyboard since the machine was handed back
  // F12 and Shift+F12 wait for the next picture shown (see RunWindowActions).
  struct WindowActions {
    int record = 0;  // Shift+F12 presses
    bool screenshot = false;
  } asked_;
  PresentCounts counts_;
  VideoMode shownMode_ = VideoMode::kText;
  bool redraw_ = true;         // the window needs drawing even if the picture is the same
  bool drawn_ = false;         // drawn into the back buffer, not yet presented
  bool prescaleStale_ = true;  // the prescaled picture needs rebuilding
  bool paused_ = false;
  bool exitRequested_ = false;
  bool fullscreen_ = false;
  bool vsyncOn_ = false;
  Nanos monitorPeriod_ = 0;
  Nanos lastPresent_ = 0;
};

}  // namespace spindrel::sdl
