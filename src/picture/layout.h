// Where the picture goes in the window: the shape it had on a CRT (mode 13h's
// 320 x 200 and text mode's 720 x 400 both filled a 4:3 screen) or square
// pixels, centred with black bars; the window's first size; and the integer
// prescale of the sharp filter.
#pragma once

namespace spindrel::picture {

enum class Aspect { kCrt, kSquare };

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};

// The largest rectangle of the picture's shape inside an output of
// `outW` x `outH`, centred.
Rect FitPicture(int pictureW, int pictureH, Aspect aspect, int outW, int outH);

// The window's first size: `scale` times 320 x 240 (320 x 200 for square
// pixels) when scale > 0, otherwise a large part of the usable desktop.
Size InitialWindowSize(int scale, Aspect aspect, int desktopW, int desktopH);

// Sharp scaling: the integer multiple of the picture, at least as large as
// the destination, that nearest scaling makes before smooth scaling takes it
// to the final size. {1, 1} when the destination is no larger than the
// picture.
Size SharpPrescale(int pictureW, int pictureH, int destW, int destH);

}  // namespace spindrel::picture
