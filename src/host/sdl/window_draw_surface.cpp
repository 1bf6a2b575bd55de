// Drawing without a graphics card: the picture scaled in memory into the
// window's own surface (sharp, or with the CRT look), only the rows that
// changed, and only those rows sent to the display server.
#include <algorithm>
#include <cstdio>

#include "host/sdl/sdl_host.h"

namespace spindrel::sdl {

void SdlHost::DrawOnSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const int w = picture::FrameConverter::WidthOf(shownMode_);
  const int h = picture::FrameConverter::HeightOf(shownMode_);
  picture::CrtPlan crt;
  if (config_.look != picture::Look::kSharp) {
    crt = picture::PlanCrt(w, h, config_.aspect, surface->w, surface->h, true);
    if (!crt.crt && !crtNoted_ && crt.picture.h > 0) {
      std::fprintf(stderr, "spindrel: %s\n", picture::CrtTooSmallNote(crt).c_str());
      crtNoted_ = true;
    }
  }
  const picture::Rect dest = crt.crt ? crt.picture : picture::FitPicture(w, h, config_.aspect, surface->w, surface->h);
  // The bars are painted again only when the picture's place changed: a new
  // video mode in the same 4:3 area is just the picture's rows (a mode
  // change is the costliest picture there is).
  bool allRows = barsStale_;
  if (!(dest == paintedArea_)) barsStale_ = true;
  if (crt.crt) {
    if (!crt_.ConfiguredFor(w, h, crt)) {
      crt_.Configure(w, h, crt);
      allRows = true;
    }
  } else if (!scaler_.ConfiguredFor(w, h, dest.w, dest.h, config_.filter)) {
    scaler_.Configure(w, h, dest.w, dest.h, config_.filter);
    allRows = true;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (barsStale_) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const int pitch = surface->pitch / 4;
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(dest.y) * pitch + dest.x;
  // Only the rows that changed are scaled and sent again, unless the whole
  // picture or window needs painting.
  const std::uint8_t* dirty = barsStale_ || allRows ? nullptr : dirty_.data();
  std::vector<picture::Rect> drawn;
  if (crt.crt) {
    drawn = crt_.Draw(converted_.data(), w, pixels, pitch, dirty);
  } else {
    for (const auto& b : scaler_.Scale(converted_.data(), w, pixels, pitch, dirty)) {
      drawn.push_back({0, b.first, dest.w, b.end - b.first});
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  std::fill(dirty_.begin(), dirty_.end(), 0);
  if (barsStale_) {
    fullUpdate_ = true;
    barsStale_ = false;
    paintedArea_ = dest;
  } else {
    for (const auto& r : drawn) updateRects_.push_back(SDL_Rect{dest.x + r.x, dest.y + r.y, r.w, r.h});
  }
}

}  // namespace spindrel::sdl
