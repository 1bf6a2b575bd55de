/*
 * Works out from the fitted picture's height how the CRT look is drawn. Below 800 rows it keeps
 * the sharp rectangle with crt false. From 800 up to 1999 rows it snaps the height to 800, 1000 or
 * a multiple of 200 and centres a re-fitted rectangle. It then sets the half-row shift, the
 * shallow beam and a mask chosen by width.
 */
#include "picture/crt_look.h"

namespace spindrel::picture {

CrtPlan PlanCrt(int pictureW, int pictureH, Aspect aspect, int outW, int outH, bool withMask) {
  CrtPlan plan;
  plan.picture = FitPicture(pictureW, pictureH, aspect, outW, outH);
  const int h = plan.picture.h;
  if (h < 2 * kScanLines || pictureW <= 0 || pictureH <= 0) return plan;
  int rows = h;
  // For example, h 1100 becomes 1000 rows, h 950 becomes 800, and h 1500 becomes 1400.
  if (h < 3 * kScanLines) {
    rows = h >= 1000 ? 1000 : 800;  // 2 or 2.5 rows per line
  } else if (h < 5 * kScanLines) {
    rows = h / 200 * 200;  // 3, 3.5, 4 or 4.5
  }
  if (rows != h) {
    // The snapped height, the width in the picture's shape, centred.
    const Rect inside = FitPicture(pictureW, pictureH, aspect, outW, rows);
    plan.picture = {(outW - inside.w) / 2, (outH - rows) / 2, inside.w, rows};
  }
  plan.crt = true;
  // True for 800, 1600, 2400 and so on, where p is an even whole number.
  plan.shifted = rows % (2 * kScanLines) == 0;
  plan.shallow = rows < 3 * kScanLines;
  if (withMask && !plan.shallow) {
    const int w = plan.picture.w;
    plan.mask = w >= 2560 ? CrtMask::kRgbStripes : w >= 1280 ? CrtMask::kMagentaGreen : CrtMask::kNone;
  }
  return plan;
}

std::string CrtTooSmallNote(const CrtPlan& plan) {
  return "the picture is " + std::to_string(plan.picture.h) + " rows high, and the CRT look needs " +
         std::to_string(2 * kScanLines) + " (two rows per scan line): drawing it sharp";
}

}  // namespace spindrel::picture
