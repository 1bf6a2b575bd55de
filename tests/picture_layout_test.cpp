// Where the picture goes in the window, the window's first size and the
// sharp filter's prescale.
#include <gtest/gtest.h>

#include "picture/layout.h"

namespace spindrel::picture {
namespace {

// FitPicture returns the largest rectangle of the picture's shape that fits the window, centred,
// as {x, y, width, height}. With kCrt the shape is 4:3 whatever the point counts: in 1920 x 1080
// the height 1080 gives width 1440, so each bar is (1920 - 1440) / 2 = 240 wide. With kSquare the
// shape is picW:picH: 720:400 in 960 x 720 gives height 533.3, kept as 533, and top (720 - 533) /
// 2 = 93.5, kept as 93.
TEST(WindowLayout, PictureFillsA43AreaLetterboxed) {
  struct Case {
    const char* name;
    int picW, picH;
    Aspect aspect;
    int outW, outH;
    Rect want;
  };
  // In the odd case width 1001 gives height 750.75, rounded to 751, and the top (1000 - 751) / 2 =
  // 124.5 becomes 124; a window of zero size gives an empty rectangle.
  const Case cases[] = {
      {"mode 13h in a 4:3 window", 320, 200, Aspect::kCrt, 960, 720, {0, 0, 960, 720}},
      {"text mode in a 4:3 window", 720, 400, Aspect::kCrt, 960, 720, {0, 0, 960, 720}},
      {"wide window: bars left and right", 320, 200, Aspect::kCrt, 1920, 1080, {240, 0, 1440, 1080}},
      {"tall window: bars above and below", 320, 200, Aspect::kCrt, 800, 1000, {0, 200, 800, 600}},
      {"odd sizes round to the nearest", 320, 200, Aspect::kCrt, 1001, 1000, {0, 124, 1001, 751}},
      {"square pixels, mode 13h", 320, 200, Aspect::kSquare, 960, 720, {0, 60, 960, 600}},
      {"square pixels, text mode", 720, 400, Aspect::kSquare, 960, 720, {0, 93, 960, 533}},
      {"minimised", 320, 200, Aspect::kCrt, 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitPicture(c.picW, c.picH, c.aspect, c.outW, c.outH), c.want);
  }
}

// A non-zero scale multiplies 320 x 240 for kCrt or 320 x 200 for kSquare. The scale-0 cases pin
// whole multiples of 320 x 240 for the larger desktops (three times for 1050 and 1024 rows, five
// times for 1400) and, for 740 rows, 85% of the height: 629 rows and 629 * 4 / 3 = 838.7 kept as
// 838 columns. An unknown desktop gives three times.
TEST(WindowLayout, FirstWindowSize) {
  struct Case {
    const char* name;
    int scale;
    Aspect aspect;
    int deskW, deskH;
    Size want;
  };
  const Case cases[] = {
      {"--scale 2", 2, Aspect::kCrt, 1920, 1080, {640, 480}},
      {"--scale 3, square pixels", 3, Aspect::kSquare, 1920, 1080, {960, 600}},
      {"full HD: three times 320 x 240", 0, Aspect::kCrt, 1920, 1050, {960, 720}},
      {"1280 x 1024", 0, Aspect::kCrt, 1280, 1024, {960, 720}},
      {"2560 x 1400", 0, Aspect::kCrt, 2560, 1400, {1600, 1200}},
      {"small laptop: 85% of the height", 0, Aspect::kCrt, 1366, 740, {838, 629}},
      {"no desktop size known", 0, Aspect::kCrt, 0, 0, {960, 720}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Size s = InitialWindowSize(c.scale, c.aspect, c.deskW, c.deskH);
    EXPECT_EQ(s, c.want);
    // Only a chosen size with a known desktop height is bounded: no taller than the desktop and at
    // least 60% of it, compared in tenths to stay in integers; for 1050 rows, 720 * 10 = 7200 is
    // at least 1050 * 6 = 6300.
    if (c.scale == 0 && c.deskH > 0) {
      EXPECT_LE(s.h, c.deskH);
      EXPECT_GE(s.h * 10, c.deskH * 6);  // a large part of the desktop
    }
  }
}

// SharpPrescale gives, per axis, the smallest integer factor whose multiple reaches the
// destination, never below 1: 960 / 320 = 3 gives 3, 720 / 200 = 3.6 goes up to 4, and 320 / 720
// gives 1.
TEST(WindowLayout, SharpPrescaleIsTheIntegerMultipleAtLeastAsLarge) {
  struct Case {
    int picW, picH, destW, destH;
    Size want;
  };
  const Case cases[] = {
      {320, 200, 960, 720, {3, 4}},    // 960 x 800, then smooth to 960 x 720
      {320, 200, 1440, 1080, {5, 6}},  // 4.5 x 5.4
      {720, 400, 960, 720, {2, 2}},    // 1440 x 800 down to 960 x 720
      {320, 200, 640, 400, {2, 2}},    // exact
      {720, 400, 320, 240, {1, 1}},    // smaller than the picture
  };
  for (const Case& c : cases) {
    // Without SCOPED_TRACE, the destination size is streamed into the failure message to tell the
    // cases apart.
    EXPECT_EQ(SharpPrescale(c.picW, c.picH, c.destW, c.destH), c.want) << c.destW << "x" << c.destH;
  }
}

}  // namespace
}  // namespace spindrel::picture
