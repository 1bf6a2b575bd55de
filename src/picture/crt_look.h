// The CRT look: the picture as a VGA monitor showed it. Mode 13h's 200 rows
// were scanned twice and text mode has 400 rows, so the screen showed 400
// scan lines, each a beam of light with dark gaps between, seen through the
// tube's phosphor mask. This is the look's choice of its parameters by the
// size of the output (the filter itself is crt_filter.h):
//
//  - p, output rows per scan line (picture height / 400), decides the look:
//    below 2 the picture is drawn sharp as before (scan lines would only beat
//    against the pixel grid); from 2 to 3 it snaps to 800 or 1000 rows, with
//    wider beams (shallower gaps) and no mask; from 3 to 5 to whole or half
//    multiples (3, 3.5, 4, 4.5 rows per line); from 5 on it takes any size.
//    Whenever p is an even whole number the lines move half a row down, so
//    that each line's centre falls on a row rather than between two.
//  - the mask by picture width: none below 1280 points, a two-point
//    magenta / green pattern up to 2559, three-point red / green / blue
//    stripes from 2560.
// docs/notes/crt.md gives the reasons.
#pragma once

#include <string>

#include "picture/layout.h"

namespace spindrel::picture {

// How the picture is drawn at its final size.
enum class Look {
  kSharp,    // the sharp filter: nearest to a whole multiple, then smooth
  kCrt,      // scan lines, and the mask in a window or the page
  kCrtMask,  // the same, and recordings keep the mask too
};

enum class CrtMask { kNone, kMagentaGreen, kRgbStripes };

// The screen's scan lines, in both modes.
inline constexpr int kScanLines = 400;

// The beam's width (its standard deviation, in scan lines) for a black and
// a white line; from 2 to 3 rows per line the black one is wider.
inline constexpr double kBeamDark = 0.25;
inline constexpr double kBeamDarkShallow = 0.30;
inline constexpr double kBeamBright = 0.5;
// The horizontal softening (a standard deviation) in text dots, 1/720 of the
// picture's width.
inline constexpr double kDotSoftness = 1.0 / 3;
// The mask's gain on a dark channel is 1 + amplitude: two-point, +0.3 on a
// column's own channels and -0.3 on the others; three-point stripes, +0.5 on
// the stripe's channel and -0.25 on the two others. Over a period each
// channel's amplitudes add up to 0.
inline constexpr double kMaskTwoPoint = 0.3;
inline constexpr double kMaskStripe = 0.25;

struct CrtPlan {
  bool crt = false;      // false: too small for the look, the sharp filter instead
  Rect picture;          // where the picture goes in the output
  bool shifted = false;  // the lines half a row down (p an even whole number)
  bool shallow = false;  // 2 <= p < 3: the wider dark beam
  CrtMask mask = CrtMask::kNone;
  bool operator==(const CrtPlan&) const = default;
  // Output rows per scan line.
  double RowsPerLine() const { return picture.h / static_cast<double>(kScanLines); }
};

// The look for a picture of pictureW x pictureH (320 x 200 or 720 x 400) in
// an output of outW x outH, `aspect` as for the sharp filter. `withMask`
// false leaves the mask out (recordings, unless asked for).
CrtPlan PlanCrt(int pictureW, int pictureH, Aspect aspect, int outW, int outH, bool withMask);

// What to say, once, when the look was asked for and the output is too small
// for it (plan.crt false).
std::string CrtTooSmallNote(const CrtPlan& plan);

}  // namespace spindrel::picture
