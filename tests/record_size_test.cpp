// --record-size: recordings at a chosen frame size, the picture 4:3 (or
// square), centred on black; videos sharp-scaled, GIFs by nearest points.
#include <gtest/gtest.h>

#include <cstdlib>

#include "picture/frame_fit.h"
#include "tests/support/record_helpers.h"
#include "tests/support/run_program.h"

namespace spindrel::testing {
namespace {

const std::string kAnswers = std::string(SPINDREL_SOURCE_DIR) + "/tests/data/answer_all.keys";

TEST(FrameFit, FourThreeCentredOnBlackWithTheSharpFilter) {
  // A 320 x 200 display: left half colour 1 (red), right half colour 2 (blue).
  picture::IndexedImage display;
  display.width = 320;
  display.height = 200;
  display.palette = {0, 0, 0, 255, 0, 0, 0, 0, 255};
  display.pixels.resize(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) display.pixels[y * 320 + x] = x < 160 ? 1 : 2;
  }
  struct Case {
    int w, h;
    bool square;
    picture::Rect area;
  };
  for (const Case& c : {Case{1440, 1080, false, {0, 0, 1440, 1080}}, Case{1920, 1080, false, {240, 0, 1440, 1080}},
                        Case{1440, 1080, true, {0, 90, 1440, 900}}}) {
    const picture::FrameSize size{c.w, c.h, c.square};
    EXPECT_EQ(picture::PictureArea(320, 200, size), c.area) << c.w << "x" << c.h;
    picture::FrameFitter fitter;
    const auto& frame = fitter.Fit(display, size);
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(c.w) * c.h);
    const auto at = [&](int x, int y) { return frame[static_cast<std::size_t>(y) * c.w + x]; };
    const int midY = c.area.y + c.area.h / 2;
    EXPECT_EQ(at(c.area.x + 10, midY), 0xFFFF0000u);
    EXPECT_EQ(at(c.area.x + c.area.w - 10, midY), 0xFF0000FFu);
    if (c.area.x > 0) {
      EXPECT_EQ(at(c.area.x - 1, midY), 0xFF000000u);
    }
    if (c.area.y > 0) {
      EXPECT_EQ(at(c.w / 2, c.area.y - 1), 0xFF000000u);
    }
    // Between the halves the sharp filter blends at most one column.
    int blended = 0;
    for (int x = c.area.x; x < c.area.x + c.area.w; ++x) {
      const std::uint32_t p = at(x, midY);
      if (p != 0xFFFF0000u && p != 0xFF0000FFu) ++blended;
    }
    EXPECT_LE(blended, 1) << c.w << "x" << c.h;

    picture::IndexedImage nearest;
    picture::FitToFrameNearest(display, size, nearest);
    ASSERT_EQ(nearest.width, c.w);
    ASSERT_EQ(nearest.height, c.h);
    const auto idx = [&](int x, int y) { return nearest.pixels[static_cast<std::size_t>(y) * c.w + x]; };
    EXPECT_EQ(idx(c.area.x + 10, midY), 1);
    EXPECT_EQ(idx(c.area.x + c.area.w - 10, midY), 2);
    if (c.area.x > 0 || c.area.y > 0) {
      const int bar = c.area.x > 0 ? idx(c.area.x - 1, midY) : idx(c.w / 2, c.area.y - 1);
      EXPECT_EQ(bar, 0) << "the first index the picture leaves free, made black";
      EXPECT_EQ(nearest.palette[3 * bar] + nearest.palette[3 * bar + 1] + nearest.palette[3 * bar + 2], 0);
    }
  }
}

TEST(FrameFit, YuvIsTheRgbPictureConverted) {
  EXPECT_EQ(picture::ToPixelSpace(0x000000, picture::PixelSpace::kYuv709), 0xFF108080u);
  EXPECT_EQ(picture::ToPixelSpace(0xFFFFFF, picture::PixelSpace::kYuv709), 0xFFEB8080u);
  const std::uint32_t red = picture::ToPixelSpace(0xFF0000, picture::PixelSpace::kYuv709);
  EXPECT_EQ((red >> 16) & 0xFF, 63u);  // 16 + 219 * 0.2126
  EXPECT_EQ(red & 0xFF, 240u);         // Cr at its top
}

// The first frame of a recording at 1440 x 1080 against the snapshot taken at
// the same moment (the finished title, which stands still while the scene
// waits, so that the GIF's first frame is not taken over by the next
// refresh), scaled the same way: the video through the sharp filter (within
// the rounding of its 4:2:0 colour conversion when lossless; for the eye,
// H.264's default at this size, a little further), the GIF exactly.
TEST(RecordSize, AnMp4AndAGifAt1440x1080ShowTheScaledPicture) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is missing";
  TempDir dir;
  const std::vector<std::string> common = {"--headless",     "--seed",        "2",        "--keys",     kAnswers,
                                           "--from",         "title+3s",      "--until",  "title+3.1s", "--snapshot",
                                           "title+3s:s.png", "--record-size", "1440x1080"};
  const std::vector<std::vector<std::string>> recordings = {
      {"--record", "v.mp4", "--record-quality", "lossless"}, {"--record", "e.mp4"}, {"--record", "g.gif"}};
  for (const auto& recording : recordings) {
    std::vector<std::string> args = common;
    args.insert(args.end(), recording.begin(), recording.end());
    const ChildResult r = RunArgs(args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  picture::IndexedImage snapshot;
  ASSERT_TRUE(ReadIndexedPng((dir.path() / "s.png").string(), snapshot));
  const picture::FrameSize size{1440, 1080, false};

  struct Video {
    const char* file;
    int flatTolerance;  // levels off in areas of one colour
    double meanTolerance;
  };
  for (const Video& v : {Video{"v.mp4", 3, 6.0}, Video{"e.mp4", 10, 6.0}}) {
    SCOPED_TRACE(v.file);
    const auto probe = ProbeVideo((dir.path() / v.file).string());
    EXPECT_EQ(probe.at("width"), "1440");
    EXPECT_EQ(probe.at("height"), "1080");
    // Decoded with the nearest chroma sample (ffmpeg's default bicubic spreads
    // colour over four points around each edge).
    const std::string decoded = CommandOutput("ffmpeg -v error -nostdin -i '" + (dir.path() / v.file).string() +
                                              "' -frames:v 1 -sws_flags neighbor+accurate_rnd -f rawvideo -pix_fmt "
                                              "rgb24 - 2>/dev/null");
    const std::vector<std::uint8_t> rgb(decoded.begin(), decoded.end());
    ASSERT_EQ(rgb.size(), 1440u * 1080 * 3);
    picture::FrameFitter fitter;
    const auto& expected = fitter.Fit(snapshot, size);
    // Where a 2 x 2 block (one colour sample in 4:2:0) is of one colour, the
    // video has it within the tolerance; elsewhere the block's colours are
    // mixed.
    int flat = 0;
    int flatOff = 0;
    int worstFlat = 0;
    double total = 0;
    for (int y = 2; y < 1078; ++y) {
      for (int x = 2; x < 1438; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * 1440 + x;
        int d = 0;
        for (int c = 0; c < 3; ++c) {
          d = std::max(d, std::abs(static_cast<int>((expected[i] >> (16 - 8 * c)) & 0xFF) - rgb[3 * i + c]));
        }
        total += d;
        const std::uint32_t p = expected[i];
        const std::size_t block = static_cast<std::size_t>(y & ~1) * 1440 + (x & ~1);
        if (expected[block] == p && expected[block + 1] == p && expected[block + 1440] == p &&
            expected[block + 1441] == p) {
          ++flat;
          worstFlat = std::max(worstFlat, d);
          if (d > v.flatTolerance) ++flatOff;
        }
      }
    }
    EXPECT_GT(flat, 1440 * 1080 / 2);
    EXPECT_EQ(flatOff, 0) << "points of flat areas more than " << v.flatTolerance << " levels off (worst " << worstFlat
                          << ")";
    EXPECT_LT(total / (1436.0 * 1076), v.meanTolerance) << "mean difference per point";
  }

  const DecodedGif gif = DecodeGif((dir.path() / "g.gif").string());
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.width, 1440);
  EXPECT_EQ(gif.height, 1080);
  ASSERT_FALSE(gif.frames.empty());
  picture::IndexedImage nearest;
  picture::FitToFrameNearest(snapshot, size, nearest);
  const ShownFrame& shown = gif.frames[0];
  ASSERT_EQ(shown.pixels.size(), nearest.pixels.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < nearest.pixels.size(); ++i) {
    const std::size_t a = 3u * shown.pixels[i];
    const std::size_t b = 3u * nearest.pixels[i];
    if (a + 2 >= shown.palette.size() || b + 2 >= nearest.palette.size() ||
        !std::equal(shown.palette.begin() + a, shown.palette.begin() + a + 3, nearest.palette.begin() + b)) {
      ++differ;
    }
  }
  EXPECT_EQ(differ, 0u) << "GIF points whose colour is not the scaled snapshot's";
}

TEST(RecordSize, BadSizesAreRefused) {
  TempDir dir;
  for (const char* size : {"1441x1080", "1440x1081", "100x100", "320x198", "8000x4000", "1440", "x1080", "1440x",
                           "abcxdef", "-640x480", "1440x1080x2"}) {
    const ChildResult r =
        RunArgs({"--headless", "--until", "1s", "--record", "a.gif", "--record-size", size}, dir.path());
    EXPECT_EQ(r.exitCode, 2) << size;
    EXPECT_NE(r.err.find("--record-size"), std::string::npos) << size << ": " << r.err;
  }
  const ChildResult r = RunArgs({"--headless", "--until", "1s", "--record-size", "1440x1080"}, dir.path());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--record-size needs --record"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.gif"));
}

}  // namespace
}  // namespace spindrel::testing
