#include "picture/layout.h"

#include <algorithm>
#include <cstdint>

namespace spindrel::picture {

Rect FitPicture(int pictureW, int pictureH, Aspect aspect, int outW, int outH) {
  // The shape as a ratio of whole numbers.
  const std::int64_t shapeW = aspect == Aspect::kCrt ? 4 : pictureW;
  const std::int64_t shapeH = aspect == Aspect::kCrt ? 3 : pictureH;
  Rect r;
  if (outW <= 0 || outH <= 0) return r;
  if (outW * shapeH <= outH * shapeW) {
    r.w = outW;
    r.h = static_cast<int>((outW * shapeH + shapeW / 2) / shapeW);
  } else {
    r.h = outH;
    r.w = static_cast<int>((outH * shapeW + shapeH / 2) / shapeH);
  }
  r.x = (outW - r.w) / 2;
  r.y = (outH - r.h) / 2;
  return r;
}

Size InitialWindowSize(int scale, Aspect aspect, int desktopW, int desktopH) {
  const int unitH = aspect == Aspect::kCrt ? 240 : 200;
  if (scale > 0) return {320 * scale, unitH * scale};
  if (desktopW <= 0 || desktopH <= 0) return {960, 3 * unitH};
  // The largest whole multiple that leaves a margin, so that mode 13h's
  // columns stay even; when that is small beside the desktop, a size in
  // proportion instead.
  const int n = std::max(1, std::min(desktopW * 9 / 10 / 320, desktopH * 9 / 10 / unitH));
  if (n * unitH * 3 >= desktopH * 2) return {320 * n, unitH * n};
  const int h = std::min(desktopH * 85 / 100, desktopW * 85 / 100 * unitH / 320);
  return {h * 320 / unitH, h};
}

Size SharpPrescale(int pictureW, int pictureH, int destW, int destH) {
  if (pictureW <= 0 || pictureH <= 0) return {1, 1};
  return {std::max(1, (destW + pictureW - 1) / pictureW), std::max(1, (destH + pictureH - 1) / pictureH)};
}

}  // namespace spindrel::picture
