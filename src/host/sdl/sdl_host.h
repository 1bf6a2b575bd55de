// The window: shows the virtual PC's display in an SDL2 window, feeds the
// window's keys into its keyboard, and holds its clock to the wall clock.
#pragma once

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/host_port.h"
#include "host/sdl/frame_converter.h"
#include "host/sdl/frame_pacer.h"
#include "host/sdl/key_map.h"
#include "host/picture_layout.h"
#include "host/picture_scaler.h"

namespace spindrel::sdl {

// How pictures reach the window: through SDL's renderer (a graphics card
// scales them), or scaled in memory and handed to the display server as they
// are (cheaper when there is no graphics card to do it).
enum class Drawing { kAuto, kRenderer, kMemory };

struct WindowConfig {
  std::string title = "Spindrel";
  bool fullscreen = false;
  int scale = 0;  // first size as a multiple of 320 x 240; 0 picks one
  Filter filter = Filter::kSharp;
  Aspect aspect = Aspect::kCrt;
  bool vsync = false;
  // kAuto: the renderer when it has a graphics card behind it (or when
  // SDL_RENDER_DRIVER names one), memory otherwise.
  Drawing drawing = Drawing::kAuto;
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
  // Draws and presents.
  void Show(const Machine& machine);

  SDL_Window* window() const { return window_; }
  // nullptr when drawing in memory.
  SDL_Renderer* renderer() const { return renderer_; }
  bool drawsInMemory() const { return inMemory_; }
  // What the window shows (after Draw), as ARGB rows; for tests.
  bool ReadPixels(std::vector<std::uint32_t>& pixels, int& w, int& h);
  bool paused() const { return paused_; }
  // Handles one window event (keys go to the machine's keyboard).
  void HandleEvent(Machine& machine, const SDL_Event& event);

  // Monotonic wall clock in nanoseconds.
  static Nanos WallClock();

 private:
  explicit SdlHost(const WindowConfig& config);
  bool Open(std::string& error);
  void PumpEvents(Machine& machine);
  // Sleeps until wall time `until`, handling events meanwhile; returns early
  // when the program is to end.
  void SleepUntil(Machine& machine, Nanos until);
  void WaitWhilePaused(Machine& machine, Nanos now);
  bool Ending() const;
  void ToggleFullscreen();
  void SetPaused(bool on);
  bool OpenRenderer(std::string& error);
  bool OpenMemory();
  void ConvertIfChanged(const Machine& machine);
  void DrawWithRenderer();
  void DrawInMemory();
  void Present();
  bool EnsurePrescaleTarget(int w, int h);
  bool CursorOn(const Machine& machine) const;

  WindowConfig config_;
  std::string title_;  // the title bar: the program and the scene playing
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;    // streaming, 720 x 400, the picture top-left
  SDL_Texture* prescaled_ = nullptr;  // render target of the sharp filter
  Size prescaledSize_;
  bool sdlStarted_ = false;

  bool inMemory_ = false;
  PictureScaler scaler_;
  std::vector<std::uint32_t> converted_;  // the picture, for drawing in memory
  bool barsStale_ = true;                 // the whole window needs painting
  std::vector<std::uint8_t> dirty_;       // picture rows changed since last drawn
  bool fullUpdate_ = false;               // send the whole window at the next present
  std::vector<SDL_Rect> updateRects_;     // or these parts of it

  FrameConverter converter_;
  FramePacer pacer_;
  VideoMode shownMode_ = VideoMode::kText;
  bool redraw_ = true;         // the window needs drawing even if the picture is the same
  bool prescaleStale_ = true;  // the prescaled picture needs rebuilding
  bool paused_ = false;
  bool exitRequested_ = false;
  bool fullscreen_ = false;
  bool vsyncOn_ = false;
  Nanos monitorPeriod_ = 0;
  Nanos lastPresent_ = 0;
};

}  // namespace spindrel::sdl
