// Drawing the picture: converted from the machine's display only when it
// changed, drawn into the back buffer (on the surface or through SDL's
// renderer) while there is time, and presented when the refresh is due.
#include "core/machine.h"
#include "host/sdl/sdl_host.h"

namespace spindrel::sdl {

// Skips while the window is minimised or hidden, leaving drawn_ as it was. Otherwise it draws only
// when redraw_ is set or the converter reports a changed picture or cursor, and marks the back
// buffer as waiting for Show.
void SdlHost::Prepare(const Machine& machine) {
  if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) return;
  if (!redraw_ && !converter_.Changed(machine, picture::CursorShown(machine))) return;
  Draw(machine);
  drawn_ = true;
}

bool SdlHost::Show(const Machine& machine) {
  Prepare(machine);
  // Nothing drawn since the last present: the previous picture stays up and the caller learns that
  // nothing was shown.
  if (!drawn_) return false;
  Present();
  drawn_ = false;
  lastPresent_ = WallClock();
  return true;
}

void SdlHost::Draw(const Machine& machine) {
  ConvertIfChanged(machine);
  // Cleared before drawing, so an event that sets redraw_ during a later pump still forces the
  // next Prepare to draw.
  redraw_ = false;
  if (onSurface_) {
    DrawOnSurface();
  } else {
    DrawWithRenderer();
  }
}

void SdlHost::ConvertIfChanged(const Machine& machine) {
  const bool cursor = picture::CursorShown(machine);
  // An unchanged picture keeps converted_, the texture, shownMode_ and prescaleStale_ as they are.
  if (!converter_.Changed(machine, cursor)) return;
  const int w = picture::FrameConverter::WidthOf(machine.mode());
  if (onSurface_) {
    converter_.Convert(machine, cursor, converted_.data(), w);
    const auto& rows = converter_.dirtyRows();
    // OR, not copy: rows changed by several conversions between two surface draws all stay marked
    // until DrawOnSurface clears dirty_.
    for (std::size_t y = 0; y < rows.size(); ++y) dirty_[y] |= rows[y];
  } else {
    const SDL_Rect area{0, 0, w, picture::FrameConverter::HeightOf(machine.mode())};
    void* pixels = nullptr;
    int pitch = 0;
    // Only the current mode's area of the 720 x 400 texture is locked and written. If the lock
    // fails, shownMode_ and prescaleStale_ keep their old values.
    if (SDL_LockTexture(picture_, &area, &pixels, &pitch) != 0) return;
    // pitch is in bytes; dividing by 4 gives the row stride in 32-bit pixels.
    converter_.Convert(machine, cursor, static_cast<std::uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(picture_);
  }
  shownMode_ = machine.mode();
  prescaleStale_ = true;
}

void SdlHost::Present() {
  if (!onSurface_) {
    SDL_RenderPresent(renderer_);
    return;
  }
  // On the surface, the whole window is sent after bars were painted. Otherwise only the changed
  // row rectangles are sent, and nothing at all when none changed.
  if (fullUpdate_) {
    SDL_UpdateWindowSurface(window_);
  } else if (!updateRects_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, updateRects_.data(), static_cast<int>(updateRects_.size()));
  }
  fullUpdate_ = false;
  updateRects_.clear();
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
    // The surface may be RGB888, whose top byte need not be set, so every pixel is forced opaque.
    for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = row[x] | 0xFF000000u;
  }
  return true;
}

}  // namespace spindrel::sdl
