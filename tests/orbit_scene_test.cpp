#include "scenes/orbit/orbit_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "core/platform.h"
#include "core/vga.h"
#include "scenes/orbit/balls.h"
#include "scenes/program_globals.h"
#include "scenes/shared/glow_brush.h"
#include "tests/support/disc_coverage.h"
#include "tests/support/scripted_host.h"
#include "tests/support/test_pc.h"

namespace spindrel {
// How a failing check shows a screen position.
static void PrintTo(const ScreenPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
}  // namespace spindrel

namespace spindrel::testing {
namespace {

// What the sequencer prepares before each orbit scene: the floor on at 8,
// colour 8 made black and uploaded, the visible screen filled with it.
void PrepareOrbit(Machine& pc, std::int16_t balls) {
  BrushRadius = 8;
  ColorFloor = 8;
  GlowMode = 0;
  GlowFloorOn = 1;
  BallCount = balls;
  MasterPalette[8 * 3 + 1] = 0;
  UploadPalette();
  std::fill_n(pc.vram.begin(), 64000, std::uint8_t{8});
}

// The discs that should be on the screen: trail frames 1..9 of the balls in use.
Coverage LiveCoverage() {
  Coverage cov = NoCoverage();
  for (int k = 0; k < 9; ++k)
    for (int i = 0; i < BallCount; ++i)
      if (Trail[k][i] != ScreenPoint{0, 0}) AddDisc(cov, Trail[k][i].x, Trail[k][i].y, 8);
  return cov;
}

Coverage Discs(const std::vector<ScreenPoint>& at) {
  Coverage cov = NoCoverage();
  for (ScreenPoint p : at) AddDisc(cov, p.x, p.y, 8);
  return cov;
}

class OrbitScene : public ::testing::Test {
 protected:
  void SetUp() override {
    t.pc.SetMode13h();
    InitGlowPaletteAndBalls();
    PrepareOrbit(t.pc, 1);
  }
  TestPc t;
};

TEST_F(OrbitScene, FirstFrameWithOneBall) {
  OrbitState s = StartOrbit();
  OrbitFrame(s);
  EXPECT_EQ(s.cx, 160);
  EXPECT_EQ(s.cy, 100);
  EXPECT_EQ(s.angle, 10);
  EXPECT_EQ(Trail[0][0], (ScreenPoint{120, 100}));
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(Discs({{120, 100}}), 8))) << "one disc added, nothing erased";
}

TEST_F(OrbitScene, FirstTwoFramesWithThreeBalls) {
  BallCount = 3;
  OrbitState s = StartOrbit();
  OrbitFrame(s);
  const std::vector<ScreenPoint> first = {{120, 100}, {160, 100}, {200, 100}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Trail[0][i], first[i]) << "ball " << i + 1;
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(Discs(first), 8)));

  OrbitFrame(s);
  const std::vector<ScreenPoint> second = {{122, 100}, {154, 108}, {200, 102}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Trail[0][i], second[i]) << "ball " << i + 1;
  std::vector<ScreenPoint> both = first;
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(Discs(both), 8)));
}

class OrbitSceneBalls : public OrbitScene, public ::testing::WithParamInterface<int> {};

TEST_P(OrbitSceneBalls, EachBallKeepsItsLastNineDiscs) {
  // Draw then erase: after every frame the screen is the floor colour plus
  // the discs of trail frames 1..9; frame 10 is the first that erases, and
  // the empty places of the fresh trail are skipped (the hidden tail of the
  // frame buffer would show a disc stamped at (0, 0)).
  BallCount = static_cast<std::int16_t>(GetParam());
  OrbitState s = StartOrbit();
  for (int frame = 1; frame <= 80; ++frame) {
    OrbitFrame(s);
    const auto result = SameScreen(t.pc.vram, Raised(LiveCoverage(), 8));
    ASSERT_TRUE(result) << "after frame " << frame;
    if (frame == 10) {
      Coverage firstGone = LiveCoverage();
      for (int i = 0; i < BallCount; ++i) AddDisc(firstGone, Trail[9][i].x, Trail[9][i].y, 8);
      EXPECT_FALSE(SameScreen(t.pc.vram, Raised(firstGone, 8))) << "frame 10 erases the discs of frame 1";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, OrbitSceneBalls, ::testing::Values(1, 3, 5));

struct PathCase {
  int frame;
  std::int16_t cx, cy, dx, dy;  // after the frame
  int angle;                    // the angle the frame used
};

TEST_F(OrbitScene, CentreDriftsAndBouncesAngleInWholeDegrees) {
  const std::vector<PathCase> cases = {
      {1, 160, 100, 1, 1, 0},     {35, 194, 134, 1, 1, 340},  {36, 195, 135, 1, 1, 350}, {37, 196, 136, 1, 1, 0},
      {51, 210, 150, 1, -1, 140}, {52, 211, 149, 1, -1, 150}, {110, 269, 91, 1, -1, 10}, {111, 270, 90, -1, -1, 20},
      {112, 269, 89, -1, -1, 30}, {152, 229, 49, -1, 1, 70},  {153, 228, 50, -1, 1, 80}, {253, 128, 150, -1, -1, 0},
      {332, 49, 71, 1, -1, 70},   {333, 50, 70, 1, -1, 80},
  };
  OrbitState s = StartOrbit();
  std::size_t next = 0;
  for (int frame = 1; next < cases.size(); ++frame) {
    const int used = s.angle;
    OrbitFrame(s);
    if (frame != cases[next].frame) continue;
    const PathCase& c = cases[next++];
    EXPECT_EQ(s.cx, c.cx) << "frame " << frame;
    EXPECT_EQ(s.cy, c.cy) << "frame " << frame;
    EXPECT_EQ(s.dx, c.dx) << "frame " << frame;
    EXPECT_EQ(s.dy, c.dy) << "frame " << frame;
    EXPECT_EQ(used, c.angle) << "frame " << frame;
    // Ball 1 is projected around this frame's centre at this frame's angle.
    const double rad = c.angle * std::acos(-1.0) / 180;
    EXPECT_EQ(Trail[0][0].x, static_cast<int>(std::round(-40 * std::cos(rad) + c.cx))) << "frame " << frame;
    EXPECT_EQ(Trail[0][0].y, static_cast<int>(std::round(-40 * std::sin(rad) * std::sin(rad) + c.cy)))
        << "frame " << frame;
  }
}

TEST_F(OrbitScene, KeyWaitingBeforeTheStartDrawsNothing) {
  OrbitState s = StartOrbit();
  for (int frame = 0; frame < 15; ++frame) OrbitFrame(s);
  std::fill_n(t.pc.vram.begin(), 64000, std::uint8_t{8});
  const auto screen = t.pc.vram;
  const auto trail = Trail;
  t.pc.keyboard().Press(' ', 57);

  spindrel::OrbitScene();

  EXPECT_TRUE(SameScreen(t.pc.vram, screen));
  EXPECT_EQ(Trail, trail) << "the trail is not aged";
  EXPECT_EQ(t.pc.keyboard().size(), 1) << "the key is left for the caller";
}

TEST(OrbitSceneKeys, ReturnsAtTheFirstFrameAfterAKeyLeavingItWaiting) {
  ScriptedHost host;
  Machine pc{host};
  ResetProgramGlobals();
  pc.SetMode13h();
  InitGlowPaletteAndBalls();
  PrepareOrbit(pc, 3);
  const Nanos keyTime = pc.Now() + 250 * kNanosPerMilli;
  host.PressAt(keyTime, KeyStroke{'x', 45});

  spindrel::OrbitScene();

  EXPECT_GE(pc.Now(), keyTime);
  EXPECT_LT(pc.Now(), keyTime + 20 * kNanosPerMilli) << "no more than one frame after the key";
  EXPECT_TRUE(pc.KeyPressed());
  EXPECT_EQ(pc.keyboard().size(), 1);
  EXPECT_TRUE(SameScreen(pc.vram, Raised(LiveCoverage(), 8))) << "the last discs stay on the screen";
}

// --- The second run begins with the first run's trail -----------------------------------------

TEST_F(OrbitScene, StaleEntryOnThePlainBackgroundLeavesTheFloor) {
  OrbitState first = StartOrbit();
  for (int frame = 0; frame < 50; ++frame) OrbitFrame(first);
  PrepareOrbit(t.pc, 3);
  const ScreenPoint stale = Trail[8][0];  // erased by the next frame
  const std::vector<ScreenPoint> fresh = {{120, 100}, {160, 100}, {200, 100}};
  ASSERT_NE(stale, (ScreenPoint{0, 0}));
  for (ScreenPoint p : fresh) ASSERT_TRUE(std::abs(p.x - stale.x) > 16 || std::abs(p.y - stale.y) > 16);

  OrbitState second = StartOrbit();
  OrbitFrame(second);
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(Discs(fresh), 8)));
  EXPECT_EQ(Trail[9][0], stale);
  EXPECT_EQ(Trail[9][1], (ScreenPoint{0, 0}));
}

TEST_F(OrbitScene, StaleEntriesDimNewDiscsNeverBelowTheFloor) {
  // A first run of nine frames leaves ball 1's first nine positions; the
  // second run follows the same path, so each of its first frames erases
  // the very place where it just stamped ball 1.
  OrbitState first = StartOrbit();
  for (int frame = 0; frame < 9; ++frame) OrbitFrame(first);
  PrepareOrbit(t.pc, 3);

  OrbitState second = StartOrbit();
  OrbitFrame(second);
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(Discs({{160, 100}, {200, 100}}), 8)));

  for (int frame = 2; frame <= 120; ++frame) {
    OrbitFrame(second);
    ASSERT_GE(*std::min_element(t.pc.vram.begin(), t.pc.vram.begin() + 64000), 8) << "after frame " << frame;
  }
  EXPECT_TRUE(SameScreen(t.pc.vram, Raised(LiveCoverage(), 8))) << "the dimming has worn off";
}

// --- Pace ----------------------------------------------------------------------------------------

// Frames the orbit loop (key test, frame) runs in one virtual second on a
// machine of the given speed.
int FramesPerVirtualSecond(std::int16_t balls, std::int64_t opsPerSecond) {
  HeadlessHost host;
  Machine pc{host, opsPerSecond};
  ResetProgramGlobals();
  pc.SetMode13h();
  InitGlowPaletteAndBalls();
  PrepareOrbit(pc, balls);
  OrbitState s = StartOrbit();
  const Nanos start = pc.Now();
  int frames = 0;
  while (!KeyPressed() && pc.Now() - start < kNanosPerSecond) {
    OrbitFrame(s);
    ++frames;
  }
  return frames;
}

TEST(OrbitScenePace, LooksLikeAPeriodMachineDrewIt) {
  const int one = FramesPerVirtualSecond(1, kSpeed486);
  const int three = FramesPerVirtualSecond(3, kSpeed486);
  std::cout << "orbit frames per virtual second at 486 speed: 1 ball " << one << ", 3 balls " << three << "\n";
  ::testing::Test::RecordProperty("fps_1_ball", one);
  ::testing::Test::RecordProperty("fps_3_balls", three);
  EXPECT_GE(one, 100);
  EXPECT_LE(one, 300);
  EXPECT_LT(three, one);
}

TEST(OrbitScenePace, FollowsTheMachinesSpeed) {
  const int slow = FramesPerVirtualSecond(1, kSpeed386);
  const int fast = FramesPerVirtualSecond(1, kSpeedPentium);
  std::cout << "orbit frames per virtual second with 1 ball: 386 " << slow << ", pentium " << fast << "; 3 balls: 386 "
            << FramesPerVirtualSecond(3, kSpeed386) << ", pentium " << FramesPerVirtualSecond(3, kSpeedPentium) << "\n";
  EXPECT_LT(slow, FramesPerVirtualSecond(1, kSpeed486));
  EXPECT_GT(fast, FramesPerVirtualSecond(1, kSpeed486));
}

}  // namespace
}  // namespace spindrel::testing
