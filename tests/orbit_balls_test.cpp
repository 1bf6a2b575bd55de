/*
 * Checks the orbit scene's ball routines through the globals they share: the palette, BallTable,
 * Trail, BallCount and BallScreen. InitGlowPaletteAndBalls must run first; it fills palette
 * entries 1 to 140, uploads them, sets five balls and zeroes the trail. ProjectBalls then turns,
 * tilts and projects the first BallCount balls around a given centre. It writes the results to
 * BallScreen and to trail frame 1 after shifting older frames back. Each test makes its own TestPc
 * before touching these globals, and the last test counts the virtual machine time one projection
 * costs.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "core/platform.h"
#include "core/vga.h"
#include "scenes/orbit/balls.h"
#include "scenes/orbit/orbit_scene.h"
#include "tests/support/test_pc.h"

namespace spindrel {
// How a failing check shows a screen position.
static void PrintTo(const ScreenPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
}  // namespace spindrel

namespace spindrel::testing {
namespace {

// Defaulted == and the stream operator let EXPECT_EQ compare colours and print a failing one as a
// triple.
struct Rgb {
  int r, g, b;
  friend bool operator==(Rgb, Rgb) = default;
  friend std::ostream& operator<<(std::ostream& os, Rgb c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
  }
};

// The palette holds three bytes per entry, so entry i is bytes 3i to 3i+2; entry 141's red byte is
// 423.
Rgb Entry(const std::array<std::uint8_t, 768>& p, int i) { return {p[3 * i], p[3 * i + 1], p[3 * i + 2]}; }

// --- Start-up ------------------------------------------------------------------------

TEST(OrbitSetup, GlowRampsInEntriesOneTo140) {
  TestPc t;
  t.pc.SetMode13h();
  // Marks bytes outside entries 1 to 140 so the test can see that init leaves them alone.
  MasterPalette[3 * 141] = 17;  // entries beyond the ramps keep what they hold
  MasterPalette[3 * 255 + 2] = 5;
  InitGlowPaletteAndBalls();

  // Seven ramps of 20 entries (green, red, blue, magenta, yellow, cyan, grey); at position i in a
  // ramp a channel is 6i up to 60 at i = 10, then 123 - 6i down to 3 at i = 20, e.g. entry 91
  // (yellow, i = 11) is 57.
  const std::vector<std::pair<int, Rgb>> cases = {
      {0, {0, 0, 0}},     {1, {0, 6, 0}},    {8, {0, 48, 0}},   {9, {0, 54, 0}},     {10, {0, 60, 0}},
      {11, {0, 57, 0}},   {20, {0, 3, 0}},   {21, {6, 0, 0}},   {30, {60, 0, 0}},    {31, {57, 0, 0}},
      {40, {3, 0, 0}},    {41, {0, 0, 6}},   {50, {0, 0, 60}},  {51, {0, 0, 57}},    {60, {0, 0, 3}},
      {61, {6, 0, 6}},    {70, {60, 0, 60}}, {71, {57, 0, 57}}, {80, {3, 0, 3}},     {81, {6, 6, 0}},
      {85, {30, 30, 0}},  {91, {57, 57, 0}}, {100, {3, 3, 0}},  {101, {0, 6, 6}},    {110, {0, 60, 60}},
      {111, {0, 57, 57}}, {120, {0, 3, 3}},  {121, {6, 6, 6}},  {130, {60, 60, 60}}, {131, {57, 57, 57}},
      {140, {3, 3, 3}},   {141, {17, 0, 0}}, {142, {0, 0, 0}},  {255, {0, 0, 5}},
  };
  for (const auto& [entry, rgb] : cases) EXPECT_EQ(Entry(MasterPalette, entry), rgb) << "entry " << entry;
  EXPECT_EQ(t.pc.dac(), MasterPalette) << "uploaded";
}

TEST(OrbitSetup, BallTableAndEmptyTrail) {
  TestPc t;
  // Fills the trail and ball table with other values first, so the checks below prove that init
  // overwrites them.
  for (TrailFrame& f : Trail) f.fill(ScreenPoint{3, 4});
  BallTable = {};
  InitGlowPaletteAndBalls();
  const std::array<BallPoint, 5> want = {{{-20, 0, 0}, {0, 0, 20}, {20, 0, 0}, {0, 0, -20}, {0, 20, 0}}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(BallTable[i].x, want[i].x) << "ball " << i + 1;
    EXPECT_EQ(BallTable[i].y, want[i].y) << "ball " << i + 1;
    EXPECT_EQ(BallTable[i].z, want[i].z) << "ball " << i + 1;
  }
  for (const TrailFrame& f : Trail)
    for (ScreenPoint p : f) EXPECT_EQ(p, (ScreenPoint{0, 0}));
}

// --- Degrees ----------------------------------------------------------------------------

TEST(OrbitDegToRad, ProductFirstThenQuotient) {
  EXPECT_EQ(DegToRad(0), 0.0);
  EXPECT_DOUBLE_EQ(DegToRad(180), std::numbers::pi);
  EXPECT_DOUBLE_EQ(DegToRad(90), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(DegToRad(350), 35 * std::numbers::pi / 18);
  // The order matters in the last bit for some of the scene's angles (250,
  // 290, 350 degrees differ from deg * (pi / 180)).
  for (int deg = 0; deg < 360; deg += 10) EXPECT_EQ(DegToRad(deg), (deg * std::numbers::pi) / 180) << deg;
}

// --- Projection -------------------------------------------------------------------------

struct ProjectionCase {
  int degrees;
  std::int16_t cx, cy;
  std::vector<ScreenPoint> balls;  // balls 1.. in order
};

void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.degrees << " degrees"; }

class OrbitProjection : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(OrbitProjection, TurnTiltAndProject) {
  TestPc t;
  InitGlowPaletteAndBalls();
  const ProjectionCase& c = GetParam();
  // Only as many balls as the case lists are projected and checked.
  BallCount = static_cast<std::int16_t>(c.balls.size());
  const double rad = DegToRad(c.degrees);
  // At 0 degrees ball 1, at x = -20 with scale 2, lands 40 pixels left of centre x 160, at 120.
  ProjectBalls(rad, rad, 0, c.cx, c.cy, 2);
  for (std::size_t i = 0; i < c.balls.size(); ++i) {
    EXPECT_EQ(BallScreen[i], c.balls[i]) << "ball " << i + 1;
    EXPECT_EQ(Trail[0][i], c.balls[i]) << "ball " << i + 1;
  }
}

// At 180 degrees balls 1 and 3 swap sides and ball 5 moves from 40 below the centre to 40 above
// it.
INSTANTIATE_TEST_SUITE_P(
    Angles, OrbitProjection,
    ::testing::Values(ProjectionCase{0, 160, 100, {{120, 100}, {160, 100}, {200, 100}, {160, 100}, {160, 140}}},
                      ProjectionCase{10, 161, 101, {{122, 100}, {154, 108}, {200, 102}}},
                      ProjectionCase{90, 160, 100, {{160, 60}, {120, 100}, {160, 140}}},
                      ProjectionCase{180, 160, 100, {{200, 100}, {160, 100}, {120, 100}, {160, 100}, {160, 60}}}));

TEST(OrbitProjection, TurnInTheScreenPlane) {
  // c turns the projected point about the centre: a quarter turn takes ball 1
  // (left of the centre) and ball 5 (below it) round by 90 degrees.
  TestPc t;
  InitGlowPaletteAndBalls();
  BallCount = 5;
  ProjectBalls(0, 0, DegToRad(90), 100, 100, 1);
  EXPECT_EQ(BallScreen[0], (ScreenPoint{100, 120}));
  EXPECT_EQ(BallScreen[4], (ScreenPoint{120, 100}));
}

// --- The trail ------------------------------------------------------------------------------

TEST(OrbitTrail, AgesOneFrameAPerCall) {
  TestPc t;
  InitGlowPaletteAndBalls();
  BallCount = 3;
  std::vector<TrailFrame> made;  // frame 1 as each call left it
  for (int call = 0; call < 12; ++call) {
    const double rad = DegToRad(10 * call);
    // The centre moves one pixel each call, so no two calls leave the same frame.
    ProjectBalls(rad, rad, 0, static_cast<std::int16_t>(160 + call), static_cast<std::int16_t>(100 + call), 2);
    made.push_back(Trail[0]);
    if (call == 0) {
      // After the first call, frames 2 to 10 still hold init's zeros.
      for (int k = 1; k < 10; ++k)
        for (ScreenPoint p : Trail[k]) EXPECT_EQ(p, (ScreenPoint{0, 0})) << "frame " << k + 1;
    }
    if (call == 9) {
      EXPECT_EQ(Trail[9], made[0]) << "frame 10 holds the first call's positions";
    }
  }
  // Ten frames with the newest first: after 12 calls frame k+1 holds call 11-k, and calls 0 and 1
  // have dropped off.
  for (int k = 0; k < 10; ++k) EXPECT_EQ(Trail[k], made[11 - k]) << "frame " << k + 1;
}

TEST(OrbitTrail, EntriesBeyondTheBallCountKeepWhatTheyHeld) {
  TestPc t;
  InitGlowPaletteAndBalls();
  // Entries 3 and 9 lie beyond the three balls projected below.
  Trail[0][3] = {7, 8};
  Trail[0][9] = {9, 9};
  BallCount = 3;
  ProjectBalls(0, 0, 0, 160, 100, 2);
  EXPECT_EQ(Trail[0][3], (ScreenPoint{7, 8}));
  // Ageing moves whole frames, so the unprojected entry is carried into frame 2.
  EXPECT_EQ(Trail[1][3], (ScreenPoint{7, 8}));
  EXPECT_EQ(Trail[0][9], (ScreenPoint{9, 9}));
  EXPECT_EQ(Trail[0][2], (ScreenPoint{200, 100}));

  BallCount = 0;  // projects nothing, still ages the trail
  ProjectBalls(0, 0, 0, 10, 10, 2);
  EXPECT_EQ(Trail[0][2], (ScreenPoint{200, 100}));
  EXPECT_EQ(Trail[1][2], (ScreenPoint{200, 100}));
  // After two calls the value put in frame 1 has reached frame 3.
  EXPECT_EQ(Trail[2][3], (ScreenPoint{7, 8}));
}

TEST(OrbitTrail, SinesAndCosinesOncePerCallOnTheMachinesClock) {
  // The six real functions are counted once per call; each ball adds only its
  // two roundings.
  TestPc t;
  InitGlowPaletteAndBalls();
  // Reads the clock after a Sync on each side, so the difference is the virtual time of one
  // ProjectBalls call.
  auto cost = [&](std::int16_t balls) {
    BallCount = balls;
    t.pc.Sync();
    const Nanos t0 = t.pc.Now();
    ProjectBalls(0.5, 0.5, 0, 160, 100, 2);
    t.pc.Sync();
    return t.pc.Now() - t0;
  };
  const Nanos perOp = kNanosPerSecond / t.pc.opsPerSecond();
  EXPECT_EQ(cost(1), (6 * kRealSinCosOps + 2 * kRealConvertOps) * perOp);
  // Four extra balls with two roundings each add 8 conversions, and the sine and cosine cost stays
  // the same.
  EXPECT_EQ(cost(5) - cost(1), 8 * kRealConvertOps * perOp);
}

}  // namespace
}  // namespace spindrel::testing
