// The Mandelbrot reveal: the window's course, one visit of the window with the
// frame buffer's addressing, the build-up and the fade, keys, and the whole
// scene.
#include "scenes/mandel/mandel_reveal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/default_palette.h"
#include "core/keys.h"
#include "core/platform.h"
#include "core/vga.h"
#include "scenes/mandel/mandel_image.h"
#include "scenes/mandel/mandel_scene.h"
#include "scenes/program_globals.h"
#include "tests/support/scripted_host.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

std::unique_ptr<MandelPicture> FilledImage(std::uint8_t value) {
  auto image = std::make_unique<MandelPicture>();
  image->fill(value);
  return image;
}

// Rendered on a machine of its own when there is none yet.
std::unique_ptr<MandelPicture> RenderedImage() {
  std::optional<TestPc> own;
  if (g_pc == nullptr) own.emplace();
  auto image = std::make_unique<MandelPicture>();
  RenderMandelbrot(*image, 16, -2.0, 1.25, 2.5, -2.5);
  return image;
}

bool ScreenIsBlack(const Machine& pc) {
  return std::all_of(pc.vram.begin(), pc.vram.begin() + 64000, [](std::uint8_t v) { return v == 0; });
}

// --- The window's course ---------------------------------------------------------------------

TEST(MandelRevealCourse, StartsAtTheCentreAndMovesUpLeft) {
  RevealStep = -1;
  RevealWindow w = StartRevealWindow();
  EXPECT_EQ(RevealStep, 1);
  EXPECT_EQ(w.frame, 0);
  struct Frame {
    int frame, x, y;
  };
  // x falls by 12 until it passes the left edge (-9), y by 1 until -1.
  const Frame frames[] = {{1, 147, 98},  {2, 135, 97},  {13, 3, 86},   {14, -9, 85},   {15, 3, 84},
                          {41, 315, 58}, {42, 327, 57}, {43, 315, 56}, {100, 303, -1}, {101, 291, 0}};
  for (const Frame& f : frames) {
    while (w.frame < f.frame) MoveRevealWindow(w);
    EXPECT_EQ(w.x, f.x) << "frame " << f.frame;
    EXPECT_EQ(w.y, f.y) << "frame " << f.frame;
    EXPECT_EQ(RevealStep, 1);
  }
}

TEST(MandelRevealCourse, TurnsAtFrame2500) {
  RevealWindow w = StartRevealWindow();
  while (w.frame < 2499) MoveRevealWindow(w);
  EXPECT_EQ(RevealStep, 1);
  MoveRevealWindow(w);
  EXPECT_EQ(w.frame, 2500);
  EXPECT_EQ(RevealStep, -1);
  EXPECT_EQ(w.x, 0);
  EXPECT_EQ(w.y, 0);
  MoveRevealWindow(w);
  EXPECT_EQ(w.x, 1);
  EXPECT_EQ(w.y, 10);
}

TEST(MandelRevealCourse, EachPhaseReachesItsRanges) {
  struct Phase {
    const char* name;
    int first, last;
    int xMin, xMax, yMin, yMax;
    int xStep, yStep;  // the positions reached lie on these grids
    int xBase, yBase;
  };
  const Phase phases[] = {
      {"build-up", 1, 2499, -9, 327, -1, 200, 12, 1, -9, 0},
      {"fade", 2500, 5000, -1, 320, -10, 200, 1, 10, 0, 0},
  };
  RevealWindow w = StartRevealWindow();
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.name);
    int xMin = 1000, xMax = -1000, yMin = 1000, yMax = -1000;
    bool onGrid = true;
    while (w.frame < p.last) {
      MoveRevealWindow(w);
      ASSERT_GE(w.frame, p.first);
      xMin = std::min<int>(xMin, w.x);
      xMax = std::max<int>(xMax, w.x);
      yMin = std::min<int>(yMin, w.y);
      yMax = std::max<int>(yMax, w.y);
      onGrid = onGrid && (w.x - p.xBase) % p.xStep == 0 && (w.y - p.yBase) % p.yStep == 0;
    }
    EXPECT_EQ(xMin, p.xMin);
    EXPECT_EQ(xMax, p.xMax);
    EXPECT_EQ(yMin, p.yMin);
    EXPECT_EQ(yMax, p.yMax);
    EXPECT_TRUE(onGrid);
  }
}

// --- One visit of the window ------------------------------------------------------------------

TEST(MandelRevealWindow, TheFirstWindowRaisesColumns148To179OfRows99To118) {
  TestPc t;
  SetMode13h();
  const auto image = FilledImage(16);
  RevealWindow w = StartRevealWindow();
  MoveRevealWindow(w);
  DrawRevealWindow(*image, w.x, w.y);
  DrawRevealWindow(*image, w.x, w.y);
  int raised = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 148 && x <= 179 && y >= 99 && y <= 118;
      const std::uint8_t v = t.pc.vram[static_cast<std::size_t>(x + 320 * y)];
      EXPECT_EQ(v, inside ? 2 : 0) << x << ", " << y;
      raised += v != 0;
    }
  }
  EXPECT_EQ(raised, 640);
}

TEST(MandelRevealWindow, BuildUpRaisesOnlyTowardTheImageAndFadeLowersToBlack) {
  struct Case {
    std::int16_t step;
    std::uint8_t screen, image, after;
  };
  const Case cases[] = {
      {1, 0, 5, 1},       {1, 4, 5, 5},  {1, 5, 5, 5},  {1, 9, 5, 9},  {1, 0, 0, 0},
      {1, 200, 201, 201}, {-1, 5, 5, 4}, {-1, 1, 9, 0}, {-1, 0, 9, 0}, {-1, 255, 0, 254},
  };
  for (const Case& c : cases) {
    TestPc t;
    const auto image = FilledImage(c.image);
    std::fill_n(t.pc.vram.begin(), 64000, c.screen);
    RevealStep = c.step;
    DrawRevealWindow(*image, 99, 49);
    EXPECT_EQ(t.pc.vram[100 + 320 * 50], c.after)
        << "step " << c.step << ", screen " << int{c.screen} << ", image " << int{c.image};
    EXPECT_EQ(t.pc.vram[99 + 320 * 50], c.screen);  // just outside
  }
}

TEST(MandelRevealWindow, PointsAreAddressedByTheirOffsetModulo65536) {
  TestPc t;
  SetMode13h();
  // Every image value is above the screen's 7, except at (166, 0).
  auto image = FilledImage(20);
  (*image)[102 + 64] = 0;
  std::fill_n(t.pc.vram.begin(), 65536, std::uint8_t{7});
  RevealStep = 1;
  // Right edge: columns 320..332 of rows 51..70 are columns 0..12 of rows 52..71.
  DrawRevealWindow(*image, 300, 50);
  EXPECT_EQ(t.pc.vram[319 + 320 * 51], 8);
  EXPECT_EQ(t.pc.vram[0 + 320 * 52], 8);
  EXPECT_EQ(t.pc.vram[12 + 320 * 71], 8);
  EXPECT_EQ(t.pc.vram[13 + 320 * 71], 7);
  EXPECT_EQ(t.pc.vram[0 + 320 * 51], 7);
  // Bottom edge: rows 200..204 lie in the hidden tail, left alone while
  // building up; row 205 lands on row 0, 64 columns further right.
  DrawRevealWindow(*image, 100, 190);
  EXPECT_EQ(t.pc.vram[101 + 320 * 199], 8);
  for (std::size_t o = 64000; o < 65536; ++o) ASSERT_EQ(t.pc.vram[o], 7) << o;
  EXPECT_EQ(t.pc.vram[101 + 64], 8);            // (101, 205)
  EXPECT_EQ(t.pc.vram[102 + 64], 7);            // (102, 205): compared with the image at (166, 0)
  EXPECT_EQ(t.pc.vram[132 + 64 + 320 * 5], 8);  // (132, 210)
  EXPECT_EQ(t.pc.vram[100 + 64], 7);
  // The fade lowers the hidden tail like any other point.
  RevealStep = -1;
  DrawRevealWindow(*image, 100, 190);
  EXPECT_EQ(t.pc.vram[101 + 320 * 200], 6);
  EXPECT_EQ(t.pc.vram[101 + 64], 7);
}

// --- The build-up and the fade -----------------------------------------------------------------

// Frames first..last drawn as the loop draws them.
void DrawFrames(const MandelPicture& image, RevealWindow& w, int last) {
  while (w.frame < last) {
    MoveRevealWindow(w);
    DrawRevealWindow(image, w.x, w.y);
  }
}

TEST(MandelRevealPhases, TheBuildUpVisitsEveryPointElevenTimesAndTheFadeTwenty) {
  TestPc t;
  SetMode13h();
  const auto image = FilledImage(255);
  RevealWindow w = StartRevealWindow();
  DrawFrames(*image, w, 2499);
  EXPECT_EQ(*std::min_element(t.pc.vram.begin(), t.pc.vram.begin() + 64000), 11);
  std::fill_n(t.pc.vram.begin(), 64000, std::uint8_t{20});
  DrawFrames(*image, w, 5000);
  EXPECT_TRUE(ScreenIsBlack(t.pc));
}

TEST(MandelRevealPhases, AtTheTurnThePictureShowsEveryCountUpToEleven) {
  TestPc t;
  SetMode13h();
  const auto image = RenderedImage();
  RevealWindow w = StartRevealWindow();
  DrawFrames(*image, w, 2499);
  int wrong = 0;
  for (std::size_t o = 0; o < 64000; ++o) {
    const std::uint8_t v = t.pc.vram[o];
    const std::uint8_t want = (*image)[o];
    wrong += v > want || (want <= 11 && v != want);
  }
  EXPECT_EQ(wrong, 0);
}

// A headless host that looks at the screen every 2 virtual milliseconds and
// counts the points above their image value while the picture builds up.
class BuildUpWatcher : public HeadlessHost {
 public:
  explicit BuildUpWatcher(const MandelPicture& image) : image_(image) {}
  Nanos NextWakeup() const override { return next_; }
  void Wakeup(Machine& machine, Nanos now) override {
    next_ = now + 2 * kNanosPerMilli;
    if (RevealStep <= 0) return;
    ++looks_;
    for (std::size_t o = 0; o < 64000; ++o) above_ += machine.vram[o] > image_[o];
  }
  int looks_ = 0;
  long above_ = 0;

 private:
  const MandelPicture& image_;
  Nanos next_ = 0;
};

TEST(MandelRevealPhases, NoPointEverRisesAboveItsImageValue) {
  // Values above 16 and 0 among them, as a foreign cache file might hold.
  auto image = std::make_unique<MandelPicture>();
  for (std::size_t o = 0; o < 64000; ++o) (*image)[o] = static_cast<std::uint8_t>((o * 7919 + o / 320) % 26);
  BuildUpWatcher host(*image);
  Machine pc(host);
  ResetProgramGlobals();
  SetMode13h();
  const std::int16_t frames = RevealLoop(*image);
  EXPECT_EQ(frames, 5000);
  EXPECT_GT(host.looks_, 500);
  EXPECT_EQ(host.above_, 0);
}

// --- The loop ----------------------------------------------------------------------------------

using KeyTimesPc = PcOn<ScriptedHost>;

TEST(MandelRevealLoop, WithoutAKeyDraws5000FramesAndEndsBlack) {
  TestPc t;
  SetMode13h();
  const auto image = RenderedImage();
  std::fill_n(t.pc.vram.begin(), 64000, std::uint8_t{3});  // cleared first
  EXPECT_EQ(RevealLoop(*image), 5000);
  EXPECT_TRUE(ScreenIsBlack(t.pc));
  EXPECT_EQ(RevealStep, -1);
}

TEST(MandelRevealLoop, AKeyAlreadyWaitingIsTakenByTheOpeningQuitCheck) {
  struct Case {
    KeyStroke key;
    std::optional<int> exit;
  };
  const Case cases[] = {{{' ', 57}, std::nullopt}, {{'a', 30}, std::nullopt}, {{kEsc, 1}, 0}, {{0, kScanAltQ}, 0}};
  for (const Case& c : cases) {
    TestPc t;
    SetMode13h();
    const auto image = RenderedImage();
    t.pc.keyboard().Press(c.key);
    std::int16_t frames = 0;
    EXPECT_EQ(ExitCodeOf([&] { frames = RevealLoop(*image); }), c.exit);
    if (!c.exit) {
      EXPECT_EQ(frames, 5000);
      EXPECT_FALSE(t.pc.KeyPressed());
    }
  }
}

TEST(MandelRevealLoop, AKeyEndsTheRevealAfterItsFrameAndStaysWaiting) {
  const auto image = RenderedImage();
  for (const Nanos at : {Nanos{500} * kNanosPerMilli, Nanos{4500} * kNanosPerMilli}) {
    SCOPED_TRACE(at);
    KeyTimesPc k;
    SetMode13h();
    k.host.PressAt(at, KeyStroke{'x', 45});
    const std::int16_t frames = RevealLoop(*image);
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 5000);
    EXPECT_TRUE(k.pc.KeyPressed());
    EXPECT_EQ(k.pc.ReadKey(), 'x');
    // The picture is the one those frames leave.
    std::vector<std::uint8_t> seen(k.pc.vram.begin(), k.pc.vram.begin() + 64000);
    TestPc replay;
    SetMode13h();
    RevealWindow w = StartRevealWindow();
    DrawFrames(*image, w, frames);
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), replay.pc.vram.begin()));
  }
}

// --- The whole scene -----------------------------------------------------------------------------

class MandelSceneRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mandel_scene_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

TEST_F(MandelSceneRun, AFirstRunLettersRendersRevealsAndLeavesTheCacheFile) {
  KeyTimesPc k;
  // Whatever the screen and the palette held before, the scene starts afresh.
  std::fill(k.pc.vram.begin(), k.pc.vram.end(), std::uint8_t{77});
  MandelScene();
  EXPECT_EQ(k.pc.mode(), VideoMode::kMode13h);
  EXPECT_EQ(k.pc.dac(), DefaultVgaPalette());
  EXPECT_TRUE(std::all_of(MasterPalette.begin(), MasterPalette.end(), [](std::uint8_t v) { return v == 0; }));
  EXPECT_TRUE(ScreenIsBlack(k.pc));
  EXPECT_EQ(std::filesystem::file_size(kMandelFileName), 64000u);
  EXPECT_FALSE(k.pc.KeyPressed());
}

TEST_F(MandelSceneRun, AKeyDuringTheRevealIsLeftForWhatComesNext) {
  // Title and rendering take some 27 virtual seconds (the rendering 10.9 of
  // them); the key comes during the reveal.
  KeyTimesPc k;
  k.host.PressAt(Nanos{29} * kNanosPerSecond, KeyStroke{'q', 16});
  MandelScene();
  EXPECT_TRUE(k.pc.KeyPressed());
  EXPECT_FALSE(ScreenIsBlack(k.pc));
}

}  // namespace
}  // namespace spindrel::testing
