// Drawing without a graphics card: the picture scaled in memory into the
// window's own surface, only the rows that changed, and only those rows sent
// to the display server.
#include <algorithm>

#include "host/sdl/sdl_host.h"

namespace spindrel::sdl {

void SdlHost::DrawOnSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const int w = picture::FrameConverter::WidthOf(shownMode_);
  const int h = picture::FrameConverter::HeightOf(shownMode_);
  const picture::Rect dest = picture::FitPicture(w, h, config_.aspect, surface->w, surface->h);
  // The bars are painted again only when the picture's place changed: a new
  // video mode in the same 4:3 area is just the picture's rows (a mode
  // change is the costliest picture there is).
  bool allRows = barsStale_;
  if (!(dest == paintedArea_)) barsStale_ = true;
  if (!scaler_.ConfiguredFor(w, h, dest.w, dest.h, config_.filter)) {
    scaler_.Configure(w, h, dest.w, dest.h, config_.filter);
    allRows = true;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (barsStale_) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const int pitch = surface->pitch / 4;
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(dest.y) * pitch + dest.x;
  // Only the rows that changed are scaled and sent again, unless the whole
  // picture or window needs painting.
  const auto bands =
      scaler_.Scale(converted_.data(), w, pixels, pitch, barsStale_ || allRows ? nullptr : dirty_.data());
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  std::fill(dirty_.begin(), dirty_.end(), 0);
  if (barsStale_) {
    fullUpdate_ = true;
    barsStale_ = false;
    paintedArea_ = dest;
  } else {
    for (const auto& b : bands) updateRects_.push_back(SDL_Rect{dest.x, dest.y + b.first, dest.w, b.end - b.first});
  }
}

}  // namespace spindrel::sdl
