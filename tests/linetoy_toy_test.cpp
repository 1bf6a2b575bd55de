#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "core/default_palette.h"
#include "core/lines.h"
#include "core/platform.h"
#include "scenes/linetoy/line_toy.h"
#include "scenes/linetoy/palette_presets.h"
#include "scenes/program_globals.h"
#include "tests/support/linetoy_timed_keys.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

int NonZeroPixels(const Machine& pc) {
  return static_cast<int>(
      std::count_if(pc.vram.begin(), pc.vram.begin() + 64000, [](std::uint8_t p) { return p != 0; }));
}

// How many random numbers were drawn between seed `from` and seed `to`
// (each run of the toy draws four).
int DrawsBetween(std::uint32_t from, std::uint32_t to) {
  const std::uint32_t saved = Pc().randSeed;
  RandSeed(from);
  int n = 0;
  while (Pc().randSeed != to && n < 10000) {
    Random(2);
    ++n;
  }
  RandSeed(saved);
  return n;
}

struct Points {
  std::int16_t x1, y1, x2, y2;
};

// The starting points a run draws from `seed`: x1, x2, then y1, y2.
Points StartPoints(std::uint32_t seed) {
  const std::uint32_t saved = Pc().randSeed;
  RandSeed(seed);
  Points p{};
  p.x1 = static_cast<std::int16_t>(Random(320));
  p.x2 = static_cast<std::int16_t>(Random(320));
  p.y1 = static_cast<std::int16_t>(Random(200));
  p.y2 = static_cast<std::int16_t>(Random(200));
  RandSeed(saved);
  return p;
}

// The first seed from which a run's first point starts at x1 = 319. Call it
// while no other machine exists.
std::uint32_t SeedWithX1At319() {
  TestPc scratch;
  for (std::uint32_t seed = 1;; ++seed) {
    if (StartPoints(seed).x1 == 319) return seed;
  }
}

Palette StartupPalette() {
  Palette p = DefaultVgaPalette();
  std::fill_n(p.begin(), 3, 0);
  return p;
}

Palette DacAsPalette(const Machine& pc) { return pc.dac(); }

// --- The key table ------------------------------------------------------------------

enum class Effect { kQuit, kRestart, kPreset };

struct KeyCase {
  std::string key;
  Effect effect;
  void (*preset)() = nullptr;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.key; }

class LineToyKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(LineToyKeyTable, SetsFlagOrAppliesPreset) {
  const KeyCase& c = GetParam();
  ToyPc t;
  SparePalette = StartupPalette();
  Palette before;
  before.fill(5);
  Palette expected = before;
  if (c.preset != nullptr) {
    // What the preset makes from the same palette and the same random state.
    MasterPalette = before;
    c.preset();
    expected = MasterPalette;
    RandSeed(1);
  }
  MasterPalette = before;
  const Palette dacBefore = DacAsPalette(t.pc);
  t.Press(c.key);
  t.Press("z");
  LineToyKeys();
  EXPECT_EQ(ToyQuit, c.effect == Effect::kQuit ? 1 : 0);
  EXPECT_EQ(ToyRestart, c.effect == Effect::kRestart ? 1 : 0);
  EXPECT_EQ(MasterPalette, expected);
  if (c.effect == Effect::kPreset) {
    EXPECT_NE(MasterPalette, before);
    EXPECT_EQ(DacAsPalette(t.pc), MasterPalette);
  } else {
    EXPECT_EQ(DacAsPalette(t.pc), dacBefore);
  }
  // Exactly the key and its scan code were taken; the next key waits.
  ASSERT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'z');
  EXPECT_FALSE(KeyPressed());
}

INSTANTIATE_TEST_SUITE_P(
    LineToyKeys, LineToyKeyTable,
    ::testing::Values(KeyCase{"Esc", Effect::kQuit}, KeyCase{"Ctrl-Q", Effect::kQuit}, KeyCase{"Ctrl-X", Effect::kQuit},
                      KeyCase{"Alt-Q", Effect::kQuit}, KeyCase{"Alt-X", Effect::kQuit},
                      KeyCase{"F1", Effect::kPreset, PresetStartup}, KeyCase{"F2", Effect::kPreset, PresetRedWave},
                      KeyCase{"F3", Effect::kPreset, PresetGreenWave}, KeyCase{"F4", Effect::kPreset, PresetBlueWave},
                      KeyCase{"F5", Effect::kPreset, PresetGreyWave}, KeyCase{"F6", Effect::kPreset, PresetFourWaves},
                      KeyCase{"F7", Effect::kPreset, PresetBands}, KeyCase{"F8", Effect::kPreset, PresetRandomBands},
                      KeyCase{"F9", Effect::kPreset, PresetRandomWalk}, KeyCase{"F10", Effect::kPreset, PresetRandom},
                      // Keys with a character
                      KeyCase{"a", Effect::kRestart}, KeyCase{"Q", Effect::kRestart}, KeyCase{"7", Effect::kRestart},
                      KeyCase{"Space", Effect::kRestart}, KeyCase{"Enter", Effect::kRestart},
                      KeyCase{"Backspace", Effect::kRestart}, KeyCase{"Tab", Effect::kRestart},
                      KeyCase{"Ctrl-A", Effect::kRestart},
                      // Other extended keys
                      KeyCase{"Up", Effect::kRestart}, KeyCase{"Del", Effect::kRestart},
                      KeyCase{"Alt-A", Effect::kRestart}, KeyCase{"F11", Effect::kRestart},
                      KeyCase{"F12", Effect::kRestart}));

TEST(LineToyKeys, NoKeyWaitingChangesNothing) {
  ToyPc t;
  MasterPalette.fill(5);
  LineToyKeys();
  EXPECT_EQ(ToyQuit, 0);
  EXPECT_EQ(ToyRestart, 0);
  EXPECT_TRUE(std::all_of(MasterPalette.begin(), MasterPalette.end(), [](std::uint8_t b) { return b == 5; }));
  EXPECT_LT(t.pc.Now(), Ms(0.1));  // a key test, no palette upload
}

// --- Bounce and a run --------------------------------------------------------------

struct BounceCase {
  std::int16_t start, vel, limit, period;
};

void PrintTo(const BounceCase& c, std::ostream* os) {
  *os << "start " << c.start << " vel " << c.vel << " limit " << c.limit;
}

class LineToyBounce : public ::testing::TestWithParam<BounceCase> {};

TEST_P(LineToyBounce, RunsFromMinusOneToLimitPlusOne) {
  const BounceCase& c = GetParam();
  std::int16_t pos = c.start, vel = c.vel;
  std::vector<std::int16_t> path;
  for (int frame = 0; frame < 3 * c.period; ++frame) {
    pos = static_cast<std::int16_t>(pos + vel);
    Bounce(pos, vel, c.limit);
    path.push_back(pos);
  }
  EXPECT_EQ(*std::min_element(path.begin(), path.end()), -1);
  EXPECT_EQ(*std::max_element(path.begin(), path.end()), c.limit + 1);
  for (std::size_t i = 0; i + c.period < path.size(); ++i) ASSERT_EQ(path[i], path[i + c.period]) << i;
  // One frame outside at each end, then straight back.
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (path[i - 1] == -1) {
      EXPECT_EQ(path[i], 0);
    }
    if (path[i - 1] == c.limit + 1) {
      EXPECT_EQ(path[i], c.limit);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(LineToyBounces, LineToyBounce,
                         ::testing::Values(BounceCase{0, 1, 319, 642}, BounceCase{319, 1, 319, 642},
                                           BounceCase{0, -1, 319, 642}, BounceCase{160, -1, 319, 642},
                                           BounceCase{0, 1, 199, 402}, BounceCase{199, 1, 199, 402},
                                           BounceCase{100, -1, 199, 402}));

TEST(LineToyBounce, LeavesPositionAlone) {
  struct Case {
    std::int16_t pos, velIn, limit, velOut;
  };
  for (const Case& c : {Case{320, 1, 319, -1}, Case{200, 1, 199, -1}, Case{-1, -1, 319, 1}, Case{-1, -1, 199, 1},
                        Case{0, -1, 319, -1}, Case{319, 1, 319, 1}, Case{150, -1, 199, -1}}) {
    std::int16_t vel = c.velIn;
    const std::int16_t pos = c.pos;
    Bounce(pos, vel, c.limit);
    EXPECT_EQ(vel, c.velOut) << c.pos << " " << c.limit;
  }
}

// A run that finds its key waiting draws one frame: the line between the
// random points after one move, (x1 + 1, y1 + 1) toward (x2 - 1, y2 - 1).
TEST(LineToyRun, KeyWaitingEndsRunAfterOneFrame) {
  for (std::uint32_t seed : {1u, 2u, 77u, SeedWithX1At319()}) {
    ToyPc t(seed);
    t.pc.SetMode13h();
    PlotProc = PlotIncrement;
    t.Press("a");
    BounceLine();
    EXPECT_EQ(ToyRestart, 1);
    EXPECT_EQ(ToyLineCount, 1u);
    EXPECT_EQ(DrawsBetween(seed, t.pc.randSeed), 4);
    const auto drawn = t.pc.vram;
    const Points p = StartPoints(seed);
    t.pc.vram.fill(0);
    DrawLine(static_cast<std::int16_t>(p.x1 + 1), static_cast<std::int16_t>(p.y1 + 1),
             static_cast<std::int16_t>(p.x2 - 1), static_cast<std::int16_t>(p.y2 - 1), 1);
    EXPECT_EQ(drawn, t.pc.vram) << "seed " << seed;
    if (p.x1 == 319) {
      // The point stands at x = 320: the line starts at column 0 of the row
      // below it.
      EXPECT_EQ(drawn[PixelOffset(0, static_cast<std::int16_t>(p.y1 + 2))], 1) << "seed " << seed;
      EXPECT_EQ(drawn[PixelOffset(319, static_cast<std::int16_t>(p.y1 + 1))], 0) << "seed " << seed;
    }
  }
}

TEST(LineToyRun, ClearsRestartFlagAtStart) {
  ToyPc t;
  t.pc.SetMode13h();
  PlotProc = PlotIncrement;
  ToyRestart = 1;
  t.host.PressAt(Ms(200), Key("a"));
  BounceLine();
  EXPECT_GE(t.pc.Now(), Ms(200));
  EXPECT_GT(ToyLineCount, 100u);
}

// A key that comes with the one that ends a run stays waiting for the extra
// poll of the toy.
TEST(LineToyRun, SecondKeyWaitsAfterRun) {
  ToyPc t;
  t.pc.SetMode13h();
  PlotProc = PlotIncrement;
  MasterPalette.fill(5);
  t.Press("a");
  t.Press("F5");
  BounceLine();
  EXPECT_EQ(ToyLineCount, 1u);
  EXPECT_EQ(MasterPalette[3], 5);
  ASSERT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 63);
}

// --- The toy ----------------------------------------------------------------------

TEST(LineToyPlay, CapturesDefaultPaletteAndEndsOnQuit) {
  ToyPc t;
  SparePalette.fill(9);  // entry 0 is not read from the adapter
  std::fill_n(SparePalette.begin(), 3, 0);
  MasterPalette.fill(7);
  t.Press("Esc");
  EXPECT_EQ(ExitCodeOf(PlayLineToy), std::nullopt);
  EXPECT_EQ(t.pc.mode(), VideoMode::kMode13h);
  EXPECT_EQ(PlotProc, &PlotIncrement);
  EXPECT_EQ(SparePalette, StartupPalette());
  EXPECT_EQ(MasterPalette, SparePalette);
  EXPECT_EQ(DacAsPalette(t.pc), StartupPalette());
  EXPECT_EQ(ToyQuit, 1);
  EXPECT_EQ(ToyLineCount, 1u);
  EXPECT_EQ(NonZeroPixels(t.pc), 0);
  EXPECT_FALSE(t.pc.keyboard().Waiting());
}

TEST(LineToyPlay, EntryZeroComesFromSparePalette) {
  ToyPc t;
  SparePalette[0] = 1;
  SparePalette[1] = 2;
  SparePalette[2] = 3;
  t.Press("Esc");
  EXPECT_EQ(ExitCodeOf(PlayLineToy), std::nullopt);
  EXPECT_EQ(MasterPalette[0], 1);
  EXPECT_EQ(MasterPalette[2], 3);
}

class LineToyQuitKey : public ::testing::TestWithParam<std::string> {};

TEST_P(LineToyQuitKey, EndsOnlyTheToy) {
  ToyPc t;
  t.host.PressAt(Ms(500), Key(GetParam()));
  t.host.ProbeAt(Ms(499), [](Machine&) { EXPECT_EQ(ToyQuit, 0); });
  t.host.ProbeAt(Ms(500) + kRefreshPeriod, [](Machine&) { EXPECT_EQ(ToyQuit, 1); });
  EXPECT_EQ(ExitCodeOf(PlayLineToy), std::nullopt);
  EXPECT_GE(t.pc.Now(), Ms(500));
  EXPECT_EQ(ToyQuit, 1);
  EXPECT_GT(ToyLineCount, 500u);
  EXPECT_EQ(DrawsBetween(1, t.pc.randSeed), 4);  // one run
  EXPECT_EQ(NonZeroPixels(t.pc), 0);
  EXPECT_FALSE(t.pc.keyboard().Waiting());
}

INSTANTIATE_TEST_SUITE_P(LineToyQuitKeys, LineToyQuitKey,
                         ::testing::Values("Esc", "Ctrl-Q", "Ctrl-X", "Alt-Q", "Alt-X"));

TEST(LineToyPlay, F10IsAPaletteKey) {
  ToyPc t;
  t.host.PressAt(Ms(300), Key("F10"));
  t.host.ProbeAt(Ms(600), [](Machine& m) {
    EXPECT_EQ(ToyQuit, 0);
    EXPECT_GT(NonZeroPixels(m), 1000);
  });
  t.host.PressAt(Ms(700), Key("Esc"));
  EXPECT_EQ(ExitCodeOf(PlayLineToy), std::nullopt);
  EXPECT_GE(t.pc.Now(), Ms(700));
  EXPECT_NE(MasterPalette, SparePalette);
  EXPECT_EQ(DacAsPalette(t.pc), MasterPalette);
  EXPECT_EQ(DrawsBetween(1, t.pc.randSeed), 4 + 255 * 3);
}

TEST(LineToyPlay, PresetKeepsPictureAndRun) {
  ToyPc t;
  std::array<std::uint8_t, 65536> before{};
  std::uint32_t linesBefore = 0;
  t.host.ProbeAt(Ms(300), [&](Machine& m) {
    before = m.vram;
    linesBefore = ToyLineCount;
    m.keyboard().Press(Key("F6"));
  });
  t.host.ProbeAt(Ms(320), [&](Machine& m) {
    // The picture is the one before the key plus the lines drawn since.
    EXPECT_FALSE(m.keyboard().Waiting());
    EXPECT_EQ(DacAsPalette(m)[31 * 3], 62);
    const std::uint32_t lines = ToyLineCount - linesBefore;
    EXPECT_GE(lines, 1u);
    int changed = 0;
    for (int i = 0; i < 65536; ++i) changed += m.vram[i] != before[i];
    EXPECT_LE(changed, static_cast<int>(320 * lines));
    EXPECT_GT(NonZeroPixels(m), 10000);
  });
  t.host.PressAt(Ms(600), Key("Esc"));
  EXPECT_EQ(ExitCodeOf(PlayLineToy), std::nullopt);
  EXPECT_EQ(DrawsBetween(1, t.pc.randSeed), 4);
  EXPECT_EQ(MasterPalette[31 * 3], 62);
}

TEST(LineToyPlay, RestartClearsAndKeepsPalette) {
  ToyPc t;
  int pixelsBefore = 0, pixelsAfter = 0;
  std::uint32_t seedBefore = 0;
  t.host.PressAt(Ms(100), Key("F2"));
  t.host.ProbeAt(Ms(499), [&](Machine& m) {
    pixelsBefore = NonZeroPixels(m);
    seedBefore = m.randSeed;
  });
  t.host.PressAt(Ms(500), Key("a"));
  // Clearing the screen takes the machine about 16 ms; probe once the new run
  // has drawn a few lines.
  t.host.ProbeAt(Ms(520), [&](Machine& m) {
    pixelsAfter = NonZeroPixels(m);
    EXPECT_EQ(DrawsBetween(seedBefore, m.randSeed), 4);  // new random points
    EXPECT_EQ(MasterPalette[31 * 3], 62);                // still the red wave
    EXPECT_EQ(MasterPalette[31 * 3 + 1], 0);
  });
  t.host.PressAt(Ms(800), Key("Esc"));
  EXPECT_EQ(ExitCodeOf(PlayLineToy), std::nullopt);
  EXPECT_GT(pixelsBefore, 10000);
  EXPECT_GT(pixelsAfter, 0);
  EXPECT_LT(pixelsAfter, 20 * 320);  // a cleared screen and a few lines
  EXPECT_EQ(DrawsBetween(1, t.pc.randSeed), 8);
}

// Keys waiting together: the one that ends a run, then the extra poll's.
struct TogetherCase {
  std::vector<std::string> keys;
  int runs;
  std::uint8_t peak;  // MasterPalette entry 31's red at the end
};

void PrintTo(const TogetherCase& c, std::ostream* os) {
  for (const std::string& k : c.keys) *os << k << ' ';
}

class LineToyKeysTogether : public ::testing::TestWithParam<TogetherCase> {};

TEST_P(LineToyKeysTogether, ExtraPollTakesSecondKey) {
  const TogetherCase& c = GetParam();
  ToyPc t;
  t.host.ProbeAt(Ms(300), [&](Machine& m) {
    for (const std::string& k : c.keys) m.keyboard().Press(Key(k));
  });
  t.host.PressAt(Ms(2000), Key("Esc"));  // ends the toy if the keys did not
  EXPECT_EQ(ExitCodeOf(PlayLineToy), std::nullopt);
  EXPECT_EQ(DrawsBetween(1, t.pc.randSeed), 4 * c.runs);
  EXPECT_EQ(MasterPalette[31 * 3], c.peak);
  EXPECT_EQ(DacAsPalette(t.pc), MasterPalette);
  EXPECT_EQ(NonZeroPixels(t.pc), 0);
}

const std::uint8_t kDefault31Red = DefaultVgaPalette()[31 * 3];

INSTANTIATE_TEST_SUITE_P(
    LineToyTogether, LineToyKeysTogether,
    ::testing::Values(
        // Restart then F5: the new run starts under the grey wave.
        TogetherCase{{"a", "F5"}, 2, 62},
        // A quit arriving with a restart still ends the toy, either way round.
        TogetherCase{{"a", "Esc"}, 1, kDefault31Red}, TogetherCase{{"Esc", "a"}, 1, kDefault31Red},
        TogetherCase{{"Space", "Alt-X"}, 1, kDefault31Red},
        // Restart, F5, then a quit in the first frame of the new run.
        TogetherCase{{"a", "F5", "Ctrl-Q"}, 2, 62},
        // Fourteen restarts and a quit: two keys per run.
        TogetherCase{{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "Esc"}, 8, kDefault31Red}));

// In a window the toy must answer a key within one display refresh.
class LineToyAnswer : public ::testing::TestWithParam<std::string> {};

TEST_P(LineToyAnswer, KeyTakenWithinOneRefresh) {
  ToyPc t;
  for (double at : {250.0, 400.3, 777.7}) {
    t.host.PressAt(Ms(at), Key(GetParam()));
    t.host.ProbeAt(Ms(at) + kRefreshPeriod, [](Machine& m) { EXPECT_FALSE(m.keyboard().Waiting()); });
  }
  t.host.PressAt(Ms(1500), Key("Esc"));
  EXPECT_EQ(ExitCodeOf(PlayLineToy), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(LineToyAnswers, LineToyAnswer, ::testing::Values("a", "F3", "F8", "Up"));

// --- Pixels -------------------------------------------------------------------------

TEST(LineToyPixels, TwoHundredFiftySixCrossingsReturnToZero) {
  ToyPc t;
  t.Press("Esc");
  EXPECT_EQ(ExitCodeOf(PlayLineToy), std::nullopt);
  ASSERT_EQ(PlotProc, &PlotIncrement);  // the toy leaves it installed
  for (int i = 0; i < 255; ++i) DrawLine(10, 20, 300, 150, 1);
  EXPECT_EQ(GetPixel(10, 20), 255);
  EXPECT_EQ(GetPixel(299, 150), 255);
  DrawLine(10, 20, 300, 150, 1);
  EXPECT_EQ(GetPixel(10, 20), 0);
  EXPECT_EQ(GetPixel(299, 150), 0);
  EXPECT_EQ(NonZeroPixels(t.pc), 0);
}

// Where the points one pixel outside the screen land when a line starts there.
TEST(LineToyPixels, PointsOutsideTheScreen) {
  struct Case {
    std::int16_t x, y;
    std::uint16_t offset;
  };
  const Case cases[] = {
      {320, -1, PixelOffset(0, 0)},      // the top-right corner's outside is pixel (0, 0)
      {-1, 200, PixelOffset(319, 199)},  // the bottom-left corner's outside is pixel (319, 199)
      {320, 10, PixelOffset(0, 11)},
      {-1, 10, PixelOffset(319, 9)},
      {100, 200, 64100},
      {100, -1, static_cast<std::uint16_t>(65536 - 220)},
      {-1, -1, static_cast<std::uint16_t>(65536 - 321)},
      {320, 200, 64320},
  };
  ToyPc t;
  t.Press("Esc");
  EXPECT_EQ(ExitCodeOf(PlayLineToy), std::nullopt);
  for (const Case& c : cases) {
    t.pc.vram.fill(0);
    DrawLine(c.x, c.y, static_cast<std::int16_t>(c.x + 1), c.y, 1);  // a one-pixel line
    EXPECT_EQ(t.pc.vram[c.offset], 1) << c.x << "," << c.y;
    EXPECT_EQ(std::count(t.pc.vram.begin(), t.pc.vram.end(), 0), 65535) << c.x << "," << c.y;
  }
  EXPECT_EQ(PixelOffset(0, 0), 0);
  EXPECT_EQ(PixelOffset(319, 199), 63999);
}

// --- Pace ---------------------------------------------------------------------------

// Lines drawn per virtual second between 1 s and 4 s after the toy started.
double LinesPerSecond(std::int64_t opsPerSecond, std::uint32_t seed) {
  ScriptedHost host;
  host.SetDeadline(kToyDeadline);
  Machine pc(host, opsPerSecond);
  ResetProgramGlobals();
  pc.randSeed = seed;
  std::uint32_t at1 = 0, at4 = 0;
  host.ProbeAt(Ms(1000), [&](Machine&) { at1 = ToyLineCount; });
  host.ProbeAt(Ms(4000), [&](Machine&) { at4 = ToyLineCount; });
  host.PressAt(Ms(4000), Key("Esc"));
  EXPECT_EQ(ExitCodeOf(PlayLineToy), std::nullopt);
  return (at4 - at1) / 3.0;
}

// The frame loop has no delay and no retrace wait: the pace is the machine's.
TEST(LineToyPace, LinesPerSecondFollowMachineSpeed) {
  double sum486 = 0;
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    const double at486 = LinesPerSecond(kSpeed486, seed);
    const double atPentium = LinesPerSecond(kSpeedPentium, seed);
    EXPECT_NEAR(atPentium / at486, 4.0, 0.5) << "seed " << seed;
    sum486 += at486;
    std::cout << "seed " << seed << ": " << at486 << " lines/s at 486, " << atPentium << " at pentium\n";
  }
  ::testing::Test::RecordProperty("lines_per_second_486", static_cast<int>(sum486 / 5));
  std::cout << "mean at 486: " << sum486 / 5 << " lines per virtual second\n";
}

// --- The whole step -------------------------------------------------------------------

TEST(LineToyStep, PageThenToy) {
  ToyPc t;
  t.pc.SetMode13h();
  t.Press("x");  // the key that ended the scene before
  t.Press("Enter");
  t.Press("Esc");
  EXPECT_EQ(ExitCodeOf(LineToy), std::nullopt);
  EXPECT_EQ(t.host.scenes(), (std::vector<std::string>{"intro", "toy"}));
  ASSERT_EQ(t.host.sceneTexts().size(), 2u);
  const std::string& page = t.host.sceneTexts()[1];
  EXPECT_NE(page.find("Press enter to continue...\nx\n"), std::string::npos) << page;
  EXPECT_EQ(t.pc.mode(), VideoMode::kMode13h);
  EXPECT_EQ(ToyQuit, 1);
  EXPECT_EQ(PlotProc, &PlotIncrement);
}

}  // namespace
}  // namespace spindrel::testing
