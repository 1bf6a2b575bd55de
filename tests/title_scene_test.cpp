/*
 * Checks the title scene against a picture built here from the same stroke lists. ModelTitle lays
 * down the fields and raises the colours under each stroke group by disc coverage, the way the
 * scene is expected to draw. The TitleRun fixture readies the globals with PrepareTitle and
 * scripts the host to keep the screen and press Space at ten seconds. The tests compare the kept
 * picture and palette, then what the scene restores afterwards; a quit key in the wait ends the
 * program before that restore.
 */
#include "scenes/opening/title_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/keys.h"
#include "core/lines.h"
#include "core/vga.h"
#include "scenes/opening/strokes.h"
#include "scenes/opening/title_strokes.h"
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

// The palette holds three components per entry, so entry 30 is at indices 90, 91 and 92.
std::array<int, 3> Entry(const Palette& p, int i) { return {p[3 * i], p[3 * i + 1], p[3 * i + 2]}; }

// As the sequencer leaves things for the title: mode 13h, the glow ramps,
// the signature's brush radius, adding without the floor.
Palette PrepareTitle(Machine& pc) {
  // Reset comes first so that the settings below are not wiped; the glow palette is filled before
  // MasterPalette is returned as the state the scene must restore.
  ResetProgramGlobals();
  pc.fixedSeed = 1;
  pc.SetMode13h();
  InitGlowPaletteAndBalls();
  PlotProc = PlotSolid;
  GlowFloorOn = 0;
  GlowMode = 1;
  BrushRadius = 2;
  return MasterPalette;
}

// Stamps a disc at each stroke's start, then one more after each StepToward until the end point is
// reached; a stroke whose ends coincide gets a single disc.
void AddWalk(Coverage& cov, StrokeList strokes, int r) {
  for (const Stroke& s : strokes) {
    std::int16_t x = s.x1, y = s.y1;
    AddDisc(cov, x, y, r);
    while (x != s.x2 || y != s.y2) {
      StepToward(x, y, s.x2, s.y2);
      AddDisc(cov, x, y, r);
    }
  }
}

// Bounds are inclusive, on rows 320 wide: Fill(s, 125, 140, 0, 109, 50) sets 16 rows of 110
// pixels.
void Fill(Screen& s, int top, int bottom, int left, int right, std::uint8_t colour) {
  for (int y = top; y <= bottom; ++y) std::fill_n(s.begin() + (320 * y + left), right - left + 1, colour);
}

// Adds each pixel's coverage count with 8-bit wrap, over all 65536 bytes, not only the 64000 that
// are visible.
void Raise(Screen& s, const Coverage& cov) {
  for (int i = 0; i < 65536; ++i) s[i] = static_cast<std::uint8_t>(s[i] + cov[i]);
}

// The finished title: each group raises the colours beneath it by its
// coverage, and each field is laid down just before its group.
Screen ModelTitle() {
  Screen s{};
  Fill(s, 0, 199, 0, 319, 30);
  Coverage word = NoCoverage();
  AddWalk(word, TitleWord, 4);
  Raise(s, word);
  // The fields overwrite any word coverage beneath them, so only the later groups raise these
  // colours.
  Fill(s, 140, 199, 0, 189, 50);
  Fill(s, 125, 140, 0, 109, 50);
  Coverage lowerLeft = NoCoverage();
  AddWalk(lowerLeft, TitleLowerLeft, 4);
  Raise(s, lowerLeft);
  // Drawn after the lower-left group, it replaces part of that field: (185, 145) lies in both and
  // ends at 70.
  Fill(s, 137, 199, 180, 309, 70);
  Coverage lowerRight = NoCoverage();
  AddWalk(lowerRight, TitleLowerRight, 3);
  Raise(s, lowerRight);
  return s;
}

class TitleRun : public ::testing::Test {
 protected:
  TitleRun() {
    host.KeepScreenAt(10 * kSecond);
    host.PressAt(10 * kSecond, KeyStroke{' ', 57});
  }
  ScriptedHost host;
  Machine pc{host};
  // Declared after pc so that pc exists when PrepareTitle runs; the constructor's script is added
  // after this.
  Palette before = PrepareTitle(pc);
};

TEST_F(TitleRun, LettersThreeGroupsOverHiddenFields) {
  TitleScene();
  EXPECT_TRUE(SameScreen(host.screen, ModelTitle())) << "the picture while the scene waits for its key";

  const auto at = [&](int x, int y) { return host.screen[x + 320 * y]; };
  // At least one above 50 means a stroke's coverage reaches this pixel.
  EXPECT_GE(at(19, 160), 51) << "the stem of the D on the lower-left field";
  EXPECT_EQ(at(300, 10), 30) << "background";
  EXPECT_EQ(at(170, 170), 50) << "lower-left field";
  EXPECT_EQ(at(5, 130), 50) << "upper-left strip";
  EXPECT_EQ(at(185, 145), 70) << "lower-right field, over the lower-left one";
  EXPECT_EQ(at(315, 190), 30) << "right of the lower-right field";
  EXPECT_LT(*std::max_element(host.screen.begin(), host.screen.begin() + 64000), 120)
      << "the overlaps stay well below the wrap at 140";
}

TEST_F(TitleRun, HidesTheFieldsWhileItRuns) {
  TitleScene();
  // While the scene waits, the field colours are black and one coverage step above each shows a
  // colour, so only stroke pixels are seen.
  for (int i : {30, 50, 70}) EXPECT_EQ(Entry(host.dac, i), (std::array<int, 3>{0, 0, 0})) << "entry " << i;
  EXPECT_EQ(Entry(host.dac, 31), (std::array<int, 3>{57, 0, 0}));
  EXPECT_EQ(Entry(host.dac, 51), (std::array<int, 3>{0, 0, 57}));
  EXPECT_EQ(Entry(host.dac, 71), (std::array<int, 3>{57, 0, 57}));
}

TEST_F(TitleRun, PutsTheEntriesBackClearsAndUploads) {
  // Space ends the scene without ending the program, so no exit code comes back.
  const std::optional<int> code = ExitCodeOf([] { TitleScene(); });
  EXPECT_FALSE(code.has_value());
  EXPECT_EQ(Entry(MasterPalette, 30), (std::array<int, 3>{60, 0, 0}));
  EXPECT_EQ(Entry(MasterPalette, 50), (std::array<int, 3>{0, 0, 60}));
  EXPECT_EQ(Entry(MasterPalette, 70), (std::array<int, 3>{60, 0, 60}));
  EXPECT_EQ(MasterPalette, before);
  EXPECT_EQ(pc.dac(), MasterPalette) << "uploaded";
  EXPECT_TRUE(std::all_of(pc.vram.begin(), pc.vram.begin() + 64000, [](std::uint8_t c) { return c == 0; }));
  // The scene leaves the radius at 3, not the 2 PrepareTitle set.
  EXPECT_EQ(BrushRadius, 3);
  EXPECT_FALSE(pc.KeyPressed()) << "the key is taken by the quit check";
}

TEST(TitleKeys, QuitKeyInTheWaitEndsTheProgramBeforeTheEntriesComeBack) {
  ScriptedHost host;
  host.KeepScreenAt(10 * kSecond);
  // Alt-X carries no character, only its scan code.
  host.PressAt(10 * kSecond, KeyStroke{0, kScanAltX});
  Machine pc{host};
  PrepareTitle(pc);
  EXPECT_EQ(ExitCodeOf([] { TitleScene(); }), 0);
  // The hidden entries stay black because the program exits in the wait.
  for (int i : {30, 50, 70}) EXPECT_EQ(Entry(MasterPalette, i), (std::array<int, 3>{0, 0, 0})) << "entry " << i;
  EXPECT_EQ(pc.vram[19 + 320 * 160], host.screen[19 + 320 * 160]) << "the screen is not cleared";
}

}  // namespace
}  // namespace spindrel::testing
