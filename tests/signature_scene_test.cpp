#include "scenes/opening/signature_scene.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/keys.h"
#include "core/lines.h"
#include "core/platform.h"
#include "core/vga.h"
#include "scenes/opening/signature_strokes.h"
#include "scenes/opening/strokes.h"
#include "scenes/orbit/orbit_scene.h"
#include "scenes/program_globals.h"
#include "scenes/shared/glow_brush.h"
#include "tests/support/disc_coverage.h"
#include "tests/support/scripted_host.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

using Screen = std::array<std::uint8_t, 65536>;

constexpr Nanos kSecond = 1'000'000'000;

// Presses a key at every display refresh, as someone hammering the keyboard.
class KeyEveryFrame : public HostPort {
 public:
  void Refresh(Machine& machine, Nanos /*now*/) override { machine.keyboard().Press('x', 45); }
};

// What the sequencer has set up when the scene starts: mode 13h, the glow
// ramps, the solid plot, the glow flags. Entries 141..255 get a pattern of
// their own so that a restored palette can be told from a zeroed one.
Palette PrepareSignature(Machine& pc) {
  ResetProgramGlobals();
  pc.fixedSeed = 1;
  pc.SetMode13h();
  InitGlowPaletteAndBalls();
  for (int i = 3 * 141; i < 768; ++i) MasterPalette[i] = static_cast<std::uint8_t>(i % 64);
  UploadPalette();
  PlotProc = PlotSolid;
  GlowFloorOn = 0;
  GlowMode = 1;
  return MasterPalette;
}

// The brick wall, set point by point: five seven-row joints shaded
// 0,1,2,3,2,1,0 across the width, then the four-column joints 0,1,2,3 of
// each course on top of them.
Screen ModelBackdrop() {
  Screen s{};
  for (int y : {0, 50, 100, 150, 193}) {
    for (int k = 0; k < 7; ++k) {
      for (int x = 0; x < 320; ++x) s[x + 320 * (y + k)] = static_cast<std::uint8_t>(std::min(k, 6 - k));
    }
  }
  struct Course {
    int firstRow, lastRow;
    std::vector<int> columns;
  };
  const Course courses[] = {{6, 49, {80, 160, 240, 313}},
                            {54, 99, {40, 120, 200, 280}},
                            {104, 149, {80, 160, 240, 313}},
                            {154, 193, {40, 120, 200, 280}}};
  for (const Course& c : courses) {
    for (int x : c.columns) {
      for (int k = 0; k < 4; ++k) {
        for (int y = c.firstRow; y <= c.lastRow; ++y) s[x + k + 320 * y] = static_cast<std::uint8_t>(k);
      }
    }
  }
  return s;
}

// The finished signature: every pixel of colour 0..3 under a disc of a
// group takes that group's offset; the first group to reach it keeps it.
Screen ModelSignature() {
  Screen s = ModelBackdrop();
  struct Group {
    StrokeList strokes;
    int offset, radius;
  };
  for (const Group& g :
       {Group{SignatureNameLine1, 4, 3}, Group{SignatureNameLine2, 8, 3}, Group{SignaturePresents, 12, 2}}) {
    Coverage cov = NoCoverage();
    for (const Stroke& st : g.strokes) {
      std::int16_t x = st.x1, y = st.y1;
      AddDisc(cov, x, y, g.radius);
      while (x != st.x2 || y != st.y2) {
        StepToward(x, y, st.x2, st.y2);
        AddDisc(cov, x, y, g.radius);
      }
    }
    for (int i = 0; i < 65536; ++i) {
      if (cov[i] > 0 && s[i] <= 3) s[i] = static_cast<std::uint8_t>(s[i] + g.offset);
    }
  }
  return s;
}

// Entry i of a palette or of the colour table (the same layout).
std::array<int, 3> Entry(const Palette& p, int i) { return {p[3 * i], p[3 * i + 1], p[3 * i + 2]}; }

TEST(SignatureBackdrop, DrawsTheBrickWall) {
  TestPc t;
  t.pc.SetMode13h();
  PlotProc = PlotSolid;
  std::fill(t.pc.vram.begin(), t.pc.vram.end(), std::uint8_t{0xAA});  // the hidden tail must keep this
  ClearScreen();
  DrawBackdrop();

  Screen expected = ModelBackdrop();
  std::fill(expected.begin() + 64000, expected.end(), std::uint8_t{0xAA});
  EXPECT_TRUE(SameScreen(t.pc.vram, expected));

  struct Spot {
    int x, y, colour;
    const char* what;
  };
  const Spot spots[] = {
      {0, 3, 3, "middle row of the top joint, left end"},
      {319, 3, 3, "middle row of the top joint, right end"},
      {319, 0, 0, "top row of the top joint"},
      {80, 30, 0, "left column of a vertical joint"},
      {81, 30, 1, "vertical joint, second column"},
      {82, 30, 2, "vertical joint, third column"},
      {83, 30, 3, "vertical joint, fourth column"},
      {84, 30, 0, "brick right of the joint"},
      {81, 6, 1, "vertical joint over the last row of the top joint"},
      {42, 54, 2, "vertical joint of the second course over row 54"},
      {41, 53, 3, "row 53: the horizontal joint only, the vertical one starts at 54"},
      {121, 99, 1, "last row of the second course's joints"},
      {241, 104, 1, "third course starts over row 104"},
      {43, 193, 3, "vertical joint over the first row of the bottom joint"},
      {43, 194, 1, "bottom joint below the vertical joints"},
      {316, 30, 3, "last vertical joint of the first course, column 316"},
      {317, 30, 0, "brick right of the last joint"},
      {160, 196, 3, "middle row of the bottom joint"},
  };
  for (const Spot& s : spots) {
    EXPECT_EQ(GetPixel(static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y)), s.colour)
        << "(" << s.x << "," << s.y << ") " << s.what;
  }
}

// The scene runs to its picture; a key at 30 s (long after the lettering)
// ends it.
class SignatureRun : public ::testing::Test {
 protected:
  SignatureRun() {
    host.KeepScreenAt(30 * kSecond);
    host.PressAt(30 * kSecond, KeyStroke{' ', 57});
  }
  ScriptedHost host;
  Machine pc{host};
  Palette before = PrepareSignature(pc);
};

TEST_F(SignatureRun, LettersTheNameAndPresentsOverTheWall) {
  SignatureScene();
  EXPECT_TRUE(SameScreen(host.screen, ModelSignature())) << "the picture while the scene waits for its key";

  const auto at = [&](int x, int y) { return host.screen[x + 320 * y]; };
  const Screen wall = ModelBackdrop();
  EXPECT_EQ(wall[162 + 320 * 120], 2) << "a joint of colour 2 under the second line of the name";
  EXPECT_EQ(at(162, 120), 10);
  EXPECT_EQ(wall[20 + 320 * 175], 0) << "a wall pixel under the stem of the P";
  EXPECT_EQ(at(20, 175), 12);
}

TEST_F(SignatureRun, ShowsItsOwnPaletteWhileItWaits) {
  SignatureScene();
  const int expected[16][3] = {{30, 0, 0},   {40, 40, 40}, {50, 50, 50}, {60, 60, 60}, {63, 10, 10}, {40, 10, 10},
                               {50, 10, 10}, {60, 10, 10}, {20, 10, 63}, {10, 40, 40}, {10, 50, 50}, {10, 60, 60},
                               {10, 63, 20}, {10, 40, 20}, {10, 50, 20}, {10, 60, 20}};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(Entry(host.dac, i), (std::array<int, 3>{expected[i][0], expected[i][1], expected[i][2]}))
        << "entry " << i;
  }
  EXPECT_NE(Entry(host.dac, 29), Entry(before, 29)) << "entries 29..127 cycle while the scene waits";
}

TEST_F(SignatureRun, PutsThePaletteBackWithoutUploadingIt) {
  const std::optional<int> code = ExitCodeOf([] { SignatureScene(); });
  EXPECT_FALSE(code.has_value());
  EXPECT_EQ(MasterPalette, before) << "all 768 bytes, entries 0..15 and 29..127 included";
  EXPECT_EQ(Entry(pc.dac(), 4), (std::array<int, 3>{63, 10, 10})) << "the adapter still shows the scene's colours";
  EXPECT_FALSE(pc.KeyPressed()) << "the key is taken by the quit check";
  EXPECT_TRUE(std::all_of(pc.vram.begin(), pc.vram.begin() + 64000, [](std::uint8_t c) { return c == 0; }));
  EXPECT_EQ(BrushRadius, 2);
  EXPECT_EQ(TintOffset, 12);
}

TEST(SignatureKeys, CyclesOnceWhenAKeyIsAlreadyWaiting) {
  KeyEveryFrame host;
  Machine pc{host};
  const Palette before = PrepareSignature(pc);
  SignatureScene();
  // Every stroke's quit check takes one key, the keyboard gives far more: a
  // key is waiting when the cycling starts, and it runs exactly once.
  const DacTable shown = pc.dac();
  Palette once = before;
  RotatePalette(once, 29, 127, 1);
  for (int i = 29; i <= 127; ++i) EXPECT_EQ(Entry(shown, i), Entry(once, i)) << "entry " << i;
  EXPECT_EQ(MasterPalette, before);
}

TEST(SignatureKeys, QuitKeyInTheFinalWaitEndsTheProgramWithThePaletteBack) {
  ScriptedHost host;
  host.KeepScreenAt(30 * kSecond);
  host.PressAt(30 * kSecond, KeyStroke{kEsc, 1});
  Machine pc{host};
  const Palette before = PrepareSignature(pc);
  EXPECT_EQ(ExitCodeOf([] { SignatureScene(); }), 0);
  EXPECT_EQ(MasterPalette, before) << "the palette is put back before the quit check";
  EXPECT_NE(pc.vram[20 + 320 * 175], 0) << "the screen is not cleared";
}

}  // namespace
}  // namespace spindrel::testing
