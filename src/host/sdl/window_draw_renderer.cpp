// Drawing through SDL's renderer: the graphics card scales the picture;
// the sharp filter goes through a render target of the nearest whole
// multiple first.
#include "host/sdl/sdl_host.h"

namespace spindrel::sdl {
namespace {

SDL_Rect ToSdl(const picture::Rect& r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }

}  // namespace

// Keeps the target while its size still matches. Otherwise the old one is destroyed, and false is
// returned when render targets are unsupported or the size exceeds the renderer's reported
// maximum. Callers then copy straight from picture_.
bool SdlHost::EnsurePrescaleTarget(int w, int h) {
  if (prescaled_ != nullptr && prescaledSize_ == picture::Size{w, h}) return true;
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
  // Linear, so the final step from the whole multiple to the window's size is smoothed while the
  // integer step stays sharp.
  SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  prescaledSize_ = {w, h};
  // A new target is empty, so the next draw must fill it.
  prescaleStale_ = true;
  return true;
}

void SdlHost::DrawWithRenderer() {
  const int w = picture::FrameConverter::WidthOf(shownMode_);
  const int h = picture::FrameConverter::HeightOf(shownMode_);
  const SDL_Rect source{0, 0, w, h};
  int outW = 0;
  int outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const picture::Rect dest = picture::FitPicture(w, h, config_.aspect, outW, outH);
  const SDL_Rect target = ToSdl(dest);

  bool viaPrescale = false;
  if (config_.filter == picture::Filter::kSharp) {
    const picture::Size k = picture::SharpPrescale(w, h, dest.w, dest.h);
    // When the fitted size is already a whole multiple per axis, nearest scaling straight from
    // picture_ is enough. For example, 720 x 400 fitted at 1440 x 800 with k of 2 x 2 needs no
    // target.
    const bool exact = k.w * w == dest.w && k.h * h == dest.h;
    if (!exact && EnsurePrescaleTarget(k.w * w, k.h * h)) {
      // The prescaled copy is rebuilt only after a conversion, a resize, fullscreen or a device
      // reset.
      if (prescaleStale_) {
        SDL_SetRenderTarget(renderer_, prescaled_);
        SDL_RenderCopy(renderer_, picture_, &source, nullptr);
        prescaleStale_ = false;
      }
      viaPrescale = true;
    }
  }
  // Back to the window before clearing, or the clear and copy would land in the prescaled texture.
  SDL_SetRenderTarget(renderer_, nullptr);
  // Bars exist only when the picture does not fill the output; otherwise the copy covers every
  // pixel.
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
