// Recordings with the CRT look: a PNG frame is the look applied to the
// snapshot of the same moment, byte for byte; a video frame is it within
// the rounding of its Y'CbCr; GIFs and frames too small say why they stay
// as they are.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>

#include "picture/frame_fit.h"
#include "tests/support/record_helpers.h"
#include "tests/support/run_program.h"

namespace spindrel::testing {
namespace {

// The key script is found through the source-tree path, so the child reads it whatever folder it
// runs in.
const std::string kAnswers = std::string(SPINDREL_SOURCE_DIR) + "/tests/data/answer_all.keys";

// An 8-bit RGB PNG's pixels as 0xFFRRGGBB.
bool ReadRgbPng(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& pixels) {
  // libpng's simplified API reads the header first; setting the format to PNG_FORMAT_RGB before
  // finishing makes libpng convert any stored format to three bytes per point, so PNG_IMAGE_SIZE
  // is width * height * 3.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows; an RGB read needs no colour map, hence nullptr.
  // The function returns false on either failure before width, height or pixels are written.
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return false;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Red goes in bits 16 to 23, green in bits 8 to 15 and blue in the low byte, with alpha fixed
    // opaque: (0x12, 0x34, 0x56) becomes 0xFF123456. The expected frames below use the same
    // layout.
    pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(rgb[3 * i]) << 16 |
                static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  }
  return true;
}

// The finished title, which stands still while the scene waits.
const std::vector<std::string> kStillTitle = {"--headless",    "--seed",   "2",       "--keys",     kAnswers,
                                              "--from",        "title+3s", "--until", "title+3.1s", "--snapshot",
                                              "title+3s:s.png"};

// For each look the first recorded PNG frame must equal the CRT filter applied directly to the
// snapshot of the same moment, at the recording size.
TEST(RecordCrt, APngFrameIsTheLookAppliedToTheSnapshot) {
  struct Case {
    const char* look;
    const char* size;
    int w, h;
  };
  for (const Case& c : {Case{"crt-mask", "1600x1200", 1600, 1200}, Case{"crt", "1920x1080", 1920, 1080}}) {
    SCOPED_TRACE(c.look);
    TempDir dir;
    std::vector<std::string> args = kStillTitle;
    args.insert(args.end(), {"--look", c.look, "--record-size", c.size, "--record", "frames/"});
    const ChildResult r = RunArgs(args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A note naming "CRT look" is how a run says the look was not drawn (see the last test), so
    // this run must print none.
    EXPECT_EQ(r.err.find("CRT look"), std::string::npos) << r.err;
    picture::IndexedImage snapshot;
    ASSERT_TRUE(ReadIndexedPng((dir.path() / "s.png").string(), snapshot));
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> frame;
    ASSERT_TRUE(ReadRgbPng((dir.path() / "frames" / "frame000000.png").string(), w, h, frame));
    ASSERT_EQ(w, c.w);
    ASSERT_EQ(h, c.h);
    picture::FrameSize size{c.w, c.h, false};
    // Only "crt" maps to kCrt; every other look in the table is taken as the masked one.
    size.look = std::string(c.look) == "crt" ? picture::Look::kCrt : picture::Look::kCrtMask;
    // The plan, made from the snapshot's size and the frame size, says whether the CRT look
    // applies, which mask is used and where the picture sits in the frame (plan.picture).
    const picture::CrtPlan plan = picture::FrameCrtPlan(snapshot.width, snapshot.height, size);
    ASSERT_TRUE(plan.crt);
    EXPECT_EQ(plan.mask,
              size.look == picture::Look::kCrtMask ? picture::CrtMask::kMagentaGreen : picture::CrtMask::kNone);
    // The look drawn here from the snapshot's colours, on black.
    std::vector<std::uint32_t> colours(snapshot.pixels.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
      // Each palette entry takes three bytes, so index 4 reads palette bytes 12, 13 and 14.
      const std::uint8_t* rgb = &snapshot.palette[3u * snapshot.pixels[i]];
      colours[i] =
          0xFF000000u | static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
    }
    // The expected frame starts as opaque black, so every point outside the picture's rectangle
    // must be black in the recording too.
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(c.w) * c.h, 0xFF000000u);
    picture::CrtFilter filter;
    filter.Configure(snapshot.width, snapshot.height, plan);
    // The filter writes from the picture's top-left corner with the frame width as its row stride.
    // With the picture at x = 80, y = 0 in a 1920-wide frame, it starts at element 80.
    filter.Draw(colours.data(), snapshot.width,
                expected.data() + static_cast<std::ptrdiff_t>(plan.picture.y) * c.w + plan.picture.x, c.w);
    std::size_t differ = 0;
    // Mismatches are counted rather than stopping at the first, so a failure shows how much of the
    // frame differs.
    for (std::size_t i = 0; i < frame.size(); ++i) differ += frame[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u) << "points of the frame that are not the look of the snapshot";
  }
}

TEST(RecordCrt, AVideoFrameIsTheLookWithinThreeLevelsOfLuma) {
  // The ffmpeg program is used only to decode the video here; without it the test is skipped, not
  // failed.
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is missing";
  TempDir dir;
  std::vector<std::string> args = kStillTitle;
  args.insert(args.end(), {"--look", "crt", "--record-size", "1440x1080", "--record", "v.mp4"});
  const ChildResult r = RunArgs(args, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  picture::IndexedImage snapshot;
  ASSERT_TRUE(ReadIndexedPng((dir.path() / "s.png").string(), snapshot));
  picture::FrameSize size{1440, 1080, false};
  size.look = picture::Look::kCrt;
  picture::FrameFitter fitter;
  // The fitter gives the look as RGB points at the recording size; this is the reference the
  // decoded luma is measured against.
  const std::vector<std::uint32_t> expected = fitter.Fit(snapshot, size);  // RGB
  // The first frame's planes as stored: luma first.
  const std::string luma = CommandOutput("ffmpeg -v error -nostdin -i '" + (dir.path() / "v.mp4").string() +
                                         "' -frames:v 1 -f rawvideo -pix_fmt yuv420p - 2>/dev/null");
  // yuv420p holds a full-size luma plane followed by two quarter-size chroma planes, so 1440 *
  // 1080 * 3 / 2 bytes; the first 1440 * 1080 bytes are luma, in the same order as expected.
  ASSERT_EQ(luma.size(), 1440u * 1080 * 3 / 2);
  int worst = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const double r = (expected[i] >> 16) & 0xFF, g = (expected[i] >> 8) & 0xFF, b = expected[i] & 0xFF;
    // BT.709 luma in limited range: black gives 16, and white (255, 255, 255) gives 16 + 219 =
    // 235.
    const double y = 16 + 219 * (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
    // The rounded absolute difference for each point; only the largest is kept.
    worst = std::max(worst, static_cast<int>(std::lround(std::fabs(y - static_cast<std::uint8_t>(luma[i])))));
  }
  EXPECT_LE(worst, 3) << "levels of luma between the video and the look";
}

// Each refused case still exits 0: a look that cannot be drawn is a note on standard error, not an
// error.
TEST(RecordCrt, RecordingsTheLookCannotDrawSaySo) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string note;
  };
  const Case cases[] = {
      {{"--record", "a.gif", "--record-size", "1600x1200"}, "a GIF keeps the DAC's colours"},
      {{"--record", "b/"}, "needs --record-size of at least 800 rows"},
      {{"--record", "c/", "--record-size", "1024x768"}, "768 rows high, and the CRT look needs 800"},
  };
  for (const Case& c : cases) {
    // The runs stop at 0.05 s, since only the note matters, and all cases share one folder.
    std::vector<std::string> args{"--headless", "--until", "0.05s", "--look", "crt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult r = RunArgs(args, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace spindrel::testing
