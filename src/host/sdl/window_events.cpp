// The window's events: its keys onto the PC keyboard (and its own keys),
// closing, resizing and exposure, fullscreen, pause and the title bar.
#include <string>

#include "core/machine.h"
#include "host/sdl/sdl_host.h"

namespace spindrel::sdl {

void SdlHost::SetPaused(bool on) {
  paused_ = on;
  const std::string title = on ? title_ + " - paused (any key goes on)" : title_;
  SDL_SetWindowTitle(window_, title.c_str());
}

void SdlHost::SceneStarted(Machine& /*machine*/, std::string_view name, Nanos /*now*/) {
  title_ = config_.title + " - " + std::string(name);
  SetPaused(paused_);
}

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
      converter_ = picture::FrameConverter();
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
        case KeyActionKind::kStroke:
          machine.keyboard().Press(action.stroke);
          keyTyped_ = true;
          break;
        case KeyActionKind::kBreak:
          if (!repeat) machine.keyboard().Break();
          keyTyped_ = true;
          break;
        case KeyActionKind::kFullscreen:
          if (!repeat) ToggleFullscreen();
          break;
        case KeyActionKind::kScreenshot:
          if (!repeat) asked_.screenshot = true;
          break;
        case KeyActionKind::kRecord:
          if (!repeat) ++asked_.record;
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

void SdlHost::RunWindowActions(Machine& machine) {
  // They act just after a picture is shown, where the next refresh is
  // furthest away: their work (a picture written, an encoder started or
  // finished) would otherwise delay the picture due next, or drop it. A
  // screenshot is then the picture on the screen. (Fullscreen is not among
  // them: the new window size arrives as events over the next refreshes
  // whenever it is asked, and asked at this point it dropped more of them.)
  const WindowActions asked = asked_;
  asked_ = {};
  if (asked.screenshot && config_.screenshot) config_.screenshot(machine);
  if (config_.record) {
    for (int i = 0; i < asked.record; ++i) config_.record(machine);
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

}  // namespace spindrel::sdl
