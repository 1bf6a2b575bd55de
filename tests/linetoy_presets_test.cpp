/*
 * Checks the line toy's palette presets. Each preset is run on a test machine and checked for its
 * defining MasterPalette entries and its largest channel, for one DAC upload within about a
 * refresh, and for leaving the picture and SparePalette alone. Further tests compare the wave
 * presets entry by entry with a local triangle wave and keep entry 0 black across a sequence of
 * presets. Others check that F1 restores the captured palette in a running toy, and that the
 * random presets match draws replayed from a saved seed. The last checks that FillPaletteRange
 * writes exactly its inclusive range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/default_palette.h"
#include "core/platform.h"
#include "core/vga.h"
#include "scenes/linetoy/palette_presets.h"
#include "tests/support/linetoy_timed_keys.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Lets gtest print an Rgb in failure messages; the unary plus prints each uint8_t as a number
// rather than a character.
void PrintTo(const Rgb& c, std::ostream* os) { *os << '(' << +c.r << ',' << +c.g << ',' << +c.b << ')'; }

// Entry e holds three consecutive bytes, red first; entry 31, for example, is bytes 93, 94 and 95.
Rgb EntryOf(const Palette& p, int e) { return Rgb{p[e * 3], p[e * 3 + 1], p[e * 3 + 2]}; }

// The palette the toy captures: the adapter's default with a black entry 0.
Palette StartupPalette() {
  Palette p = DefaultVgaPalette();
  // Zeroing the first three bytes makes entry 0 black.
  std::fill_n(p.begin(), 3, 0);
  return p;
}

// The triangle wave, 0, 2, .., 62, 62, .., 2, 0 over k = 0..63.
int Wave(int k) { return k < 32 ? 2 * k : 126 - 2 * k; }

// Entries that define the wave presets: (entry, wave value there).
constexpr std::array<std::pair<int, int>, 21> kWavePoints = {
    {{0, 0},   {1, 2},   {31, 62},  {32, 62},  {33, 60}, {62, 2},  {63, 0},   {64, 0},   {65, 2},  {95, 62}, {96, 62},
     {127, 0}, {128, 0}, {159, 62}, {160, 62}, {191, 0}, {192, 0}, {223, 62}, {224, 62}, {254, 2}, {255, 0}}};

struct EntryCheck {
  int entry;
  Rgb colour;
};

// Expands the shared wave points into expected colours, with each selected channel carrying the
// wave value and the rest 0; GreyWave at entry 33 gives (60, 60, 60).
std::vector<EntryCheck> WaveChecks(bool red, bool green, bool blue) {
  std::vector<EntryCheck> checks;
  for (auto [e, t] : kWavePoints) {
    // The narrowing is lossless because the wave never exceeds 62.
    const auto v = static_cast<std::uint8_t>(t);
    checks.push_back({e, Rgb{red ? v : std::uint8_t{0}, green ? v : std::uint8_t{0}, blue ? v : std::uint8_t{0}}});
  }
  return checks;
}

// An empty entries list leaves only the channel-range checks, as for Random.
struct PresetCase {
  std::string name;
  void (*preset)();
  std::vector<EntryCheck> entries;  // defining entries
  int maxChannel;                   // the largest channel value anywhere; -1: random, checked elsewhere
};

void PrintTo(const PresetCase& c, std::ostream* os) { *os << c.name; }

const std::vector<PresetCase>& PresetCases() {
  // Built once and shared with the sequence test, which picks cases by index: 0 is Startup, 6
  // Bands, 7 RandomBands, 8 RandomWalk and 9 Random.
  static const std::vector<PresetCase> cases = {
      {"Startup",
       PresetStartup,
       {{0, {0, 0, 0}},
        {1, {0, 0, 42}},
        {15, {63, 63, 63}},
        {16, {0, 0, 0}},
        {31, {63, 63, 63}},
        {32, {0, 0, 63}},
        {40, {63, 0, 0}},
        {247, {11, 12, 16}},
        {248, {0, 0, 0}},
        {255, {0, 0, 0}}},
       63},
      {"RedWave", PresetRedWave, WaveChecks(true, false, false), 62},
      {"GreenWave", PresetGreenWave, WaveChecks(false, true, false), 62},
      {"BlueWave", PresetBlueWave, WaveChecks(false, false, true), 62},
      {"GreyWave", PresetGreyWave, WaveChecks(true, true, true), 62},
      {"FourWaves",
       PresetFourWaves,
       {{0, {0, 0, 0}},
        {1, {2, 0, 0}},
        {31, {62, 0, 0}},
        {32, {62, 0, 0}},
        {63, {0, 0, 0}},
        {64, {0, 0, 0}},
        {65, {0, 2, 0}},
        {95, {0, 62, 0}},
        {96, {0, 62, 0}},
        {127, {0, 0, 0}},
        {128, {0, 0, 0}},
        {159, {0, 0, 62}},
        {160, {0, 0, 62}},
        {191, {0, 0, 0}},
        {192, {0, 0, 0}},
        {193, {2, 2, 2}},
        {223, {62, 62, 62}},
        {224, {62, 62, 62}},
        {255, {0, 0, 0}}},
       62},
      {"Bands",
       PresetBands,
       {{0, {0, 0, 0}},
        {1, {63, 0, 0}},
        {31, {63, 0, 0}},
        {32, {0, 63, 0}},
        {63, {0, 63, 0}},
        {64, {0, 0, 63}},
        {95, {0, 0, 63}},
        {96, {63, 0, 0}},
        {127, {63, 0, 0}},
        {128, {0, 63, 0}},
        {159, {0, 63, 0}},
        {160, {0, 0, 63}},
        {191, {0, 0, 63}},
        {192, {63, 0, 0}},
        {223, {63, 0, 0}},
        {224, {0, 63, 0}},
        {255, {0, 63, 0}}},
       63},
      {"RandomBands", PresetRandomBands, {{0, {0, 0, 0}}}, -1},
      {"RandomWalk", PresetRandomWalk, {{0, {0, 0, 0}}}, -1},
      {"Random", PresetRandom, {}, -1},
  };
  return cases;
}

class LineToyPreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(LineToyPreset, DefiningEntries) {
  const PresetCase& c = GetParam();
  TestPc t;
  t.pc.SetMode13h();
  // The Startup preset reads SparePalette, so it gets the known captured palette here.
  SparePalette = StartupPalette();
  // Filling with 42 shows up any entry a preset fails to write.
  MasterPalette.fill(42);
  // A non-uniform pattern, so any write to video memory changes the later comparison.
  for (std::size_t i = 0; i < t.pc.vram.size(); ++i) t.pc.vram[i] = static_cast<std::uint8_t>(i * 7);
  const auto picture = t.pc.vram;
  // Virtual time before the preset, to bound how long the upload takes.
  const Nanos start = t.pc.Now();

  c.preset();

  for (const EntryCheck& e : c.entries) EXPECT_EQ(EntryOf(MasterPalette, e.entry), e.colour) << "entry " << e.entry;
  // Takes the largest byte over all 768 channel values, entry 0 included.
  const int maxChannel = *std::max_element(MasterPalette.begin(), MasterPalette.end());
  // A negative maxChannel marks a random preset, whose exact peak varies; the range check below
  // still applies.
  if (c.maxChannel >= 0) {
    EXPECT_EQ(maxChannel, c.maxChannel);
  }
  EXPECT_LE(maxChannel, 63);
  // Uploaded once, within about one display refresh; picture and the
  // captured palette untouched.
  EXPECT_EQ(t.pc.dac(), MasterPalette);
  // Allows one refresh period plus 1 ms of virtual time, so a second upload or a long wait fails.
  EXPECT_LT(t.pc.Now() - start, kRefreshPeriod + Ms(1));
  EXPECT_EQ(t.pc.vram, picture);
  EXPECT_EQ(SparePalette, StartupPalette());
}

// Test names come from the case names, which must therefore stay unique and valid as gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(LineToyPresets, LineToyPreset, ::testing::ValuesIn(PresetCases()),
                         [](const ::testing::TestParamInfo<PresetCase>& info) { return info.param.name; });

// The wave presets in full: each channel is either the wave of e mod 64 or 0.
TEST(LineToyPresetWaves, EveryEntry) {
  struct Case {
    void (*preset)();
    int red, green, blue;  // 1: the channel carries the wave, 0: it is 0
  };
  TestPc t;
  const Case singles[] = {
      {PresetRedWave, 1, 0, 0}, {PresetGreenWave, 0, 1, 0}, {PresetBlueWave, 0, 0, 1}, {PresetGreyWave, 1, 1, 1}};
  for (const Case& c : singles) {
    MasterPalette.fill(42);
    c.preset();
    for (int e = 0; e < 256; ++e) {
      // e % 64 repeats the wave four times across the palette; e = 95 gives k = 31 and a value of
      // 62.
      const auto w = static_cast<std::uint8_t>(Wave(e % 64));
      ASSERT_EQ(EntryOf(MasterPalette, e),
                (Rgb{static_cast<std::uint8_t>(c.red * w), static_cast<std::uint8_t>(c.green * w),
                     static_cast<std::uint8_t>(c.blue * w)}))
          << "entry " << e;
    }
  }
  MasterPalette.fill(42);
  PresetFourWaves();
  const Rgb quarterMask[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  for (int e = 0; e < 256; ++e) {
    const auto w = static_cast<std::uint8_t>(Wave(e % 64));
    // The quarter e / 64 picks the mask: red, green, blue, then grey. For e = 193 that is grey
    // with Wave(1) = 2, giving (2, 2, 2).
    const Rgb m = quarterMask[e / 64];
    ASSERT_EQ(EntryOf(MasterPalette, e), (Rgb{static_cast<std::uint8_t>(m.r * w), static_cast<std::uint8_t>(m.g * w),
                                              static_cast<std::uint8_t>(m.b * w)}))
        << "entry " << e;
  }
}

TEST(LineToyPresetWaves, TriangleWave) {
  // Compares the library's wave with the local reference over one full period of 64.
  for (int k = 0; k < 64; ++k) EXPECT_EQ(TriangleWave(k), Wave(k)) << k;
  EXPECT_EQ(TriangleWave(31), 62);
  EXPECT_EQ(TriangleWave(32), 62);
  EXPECT_EQ(TriangleWave(63), 0);
}

// Entry 0 stays black whatever order the keys come in, as the toy uses them.
TEST(LineToyPresetSequence, EntryZeroBlackAfterEach) {
  TestPc t;
  SparePalette = StartupPalette();
  MasterPalette = SparePalette;
  const auto& cases = PresetCases();
  std::vector<std::size_t> order;
  // The order runs every preset forwards, then backwards, then a fixed mix.
  for (std::size_t i = 0; i < cases.size(); ++i) order.push_back(i);
  for (std::size_t i = cases.size(); i-- > 0;) order.push_back(i);
  // The mix repeats Random (9), which leaves entry 0 alone, right after other presets, so entry 0
  // has to be black already.
  for (std::size_t i : {9u, 9u, 7u, 9u, 8u, 0u, 9u, 6u, 9u}) order.push_back(i);
  for (std::size_t i : order) {
    cases[i].preset();
    EXPECT_EQ(EntryOf(MasterPalette, 0), (Rgb{0, 0, 0})) << cases[i].name;
    // Checks the adapter too, so an upload that differs from MasterPalette would fail.
    EXPECT_EQ(EntryOf(t.pc.dac(), 0), (Rgb{0, 0, 0})) << cases[i].name;
  }
}

// F1 gives back exactly the palette shown when the toy started, after any
// other preset.
TEST(LineToyPresetStartup, GivesBackCapturedPalette) {
  for (const char* other : {"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}) {
    // A fresh machine for each key, so every run starts from the same captured palette.
    ToyPc t;
    t.host.PressAt(Ms(300), Key(other));
    // Confirms the other key really changed the DAC; otherwise the F1 check later would prove
    // nothing.
    t.host.ProbeAt(Ms(350), [&](Machine& m) { EXPECT_NE(m.dac(), StartupPalette()) << other; });
    t.host.PressAt(Ms(400), Key("F1"));
    t.host.ProbeAt(Ms(450), [&](Machine& m) { EXPECT_EQ(m.dac(), StartupPalette()) << other; });
    t.host.PressAt(Ms(500), Key("Esc"));
    EXPECT_EQ(ExitCodeOf(PlayLineToy), std::nullopt);
    EXPECT_EQ(MasterPalette, StartupPalette()) << other;
  }
}

TEST(LineToyPresetRandomBands, SixteenBandsOfDrawnColours) {
  TestPc t;
  SparePalette = StartupPalette();
  int top = 0;
  for (int press = 0; press < 40; ++press) {
    // The seed before the preset; RandSeed(seed) below replays the same draws to rebuild the
    // expected bands.
    const std::uint32_t seed = t.pc.randSeed;
    PresetRandomBands();
    const Palette got = MasterPalette;
    RandSeed(seed);  // the draws, band by band, red, green, blue
    for (int k = 0; k < 16; ++k) {
      const Rgb band{static_cast<std::uint8_t>(Random(63)), static_cast<std::uint8_t>(Random(63)),
                     static_cast<std::uint8_t>(Random(63))};
      // Band 0 starts at entry 1 so that entry 0 is not included; entries 1 to 15 still share band
      // 0's colour.
      for (int e = std::max(16 * k, 1); e < 16 * k + 16; ++e) ASSERT_EQ(EntryOf(got, e), band) << "entry " << e;
    }
    EXPECT_EQ(EntryOf(got, 0), (Rgb{0, 0, 0}));
    // Forty presses of 48 draws each give 1920 draws, enough for the peak to reach the top of the
    // range.
    top = std::max(top, static_cast<int>(*std::max_element(got.begin(), got.end())));
  }
  EXPECT_EQ(top, 62);  // Random(63): reaches 62, never 63
}

// The walk looks one step ahead with the step just taken and turns before a
// channel would leave 0..63; between turns the step stays the same.
TEST(LineToyPresetRandomWalk, TurnsBeforeLeavingRange) {
  TestPc t;
  SparePalette = StartupPalette();
  Palette previous{};
  int turns = 0, lowest = 63, highest = 0;
  for (int press = 0; press < 20; ++press) {
    const std::uint32_t seed = t.pc.randSeed;
    PresetRandomWalk();
    const Palette p = MasterPalette;
    EXPECT_NE(p, previous);
    previous = p;
    EXPECT_EQ(EntryOf(p, 0), (Rgb{0, 0, 0}));
    // The first steps are the first three draws of Random(5) + 1.
    RandSeed(seed);
    // Entry 0 is black, so each channel of entry 1 equals the first step taken.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p[3 + c], Random(5) + 1) << "channel " << c;
    for (int c = 0; c < 3; ++c) {
      for (int i = 1; i < 255; ++i) {
        const int v = p[i * 3 + c];
        // before is the signed step into entry i and after the signed step out of it.
        const int before = v - p[(i - 1) * 3 + c];
        const int after = p[(i + 1) * 3 + c] - v;
        ASSERT_GE(std::abs(before), 1);
        ASSERT_LE(std::abs(before), 5);
        const int step = std::abs(before);
        // Whether repeating the current step would leave 0..63; with v = 61 and a step of 3 it
        // would reach 64, so the walk must turn.
        const bool mustTurn = v + step > 63 || v - step < 0;
        // A sign change between the two steps counts as a turn.
        if ((before > 0) != (after > 0)) {
          ++turns;
          EXPECT_TRUE(mustTurn) << "entry " << i << " channel " << c;
        } else {
          EXPECT_FALSE(mustTurn) << "entry " << i << " channel " << c;
          EXPECT_EQ(std::abs(after), step) << "entry " << i << " channel " << c;
        }
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
      }
    }
  }
  // Twenty presses over three channels and 254 inner entries should turn far more than 100 times.
  EXPECT_GT(turns, 100);
  EXPECT_GE(lowest, 0);
  EXPECT_LE(highest, 63);
  // A peak of at least 59 shows the walk climbs near the top and does not stay low.
  EXPECT_GE(highest, 59);
}

TEST(LineToyPresetRandom, EntriesOneToTwoFiftyFiveDrawn) {
  TestPc t;
  int top = 0;
  for (int press = 0; press < 10; ++press) {
    // Marks entry 0 with (1, 2, 3) so that any write to it shows.
    MasterPalette[0] = 1;
    MasterPalette[1] = 2;
    MasterPalette[2] = 3;
    const std::uint32_t seed = t.pc.randSeed;
    PresetRandom();
    const Palette got = MasterPalette;
    EXPECT_EQ(EntryOf(got, 0), (Rgb{1, 2, 3}));  // not touched
    RandSeed(seed);
    // 255 entries, three Random(64) draws each in red, green, blue order, 765 draws in all.
    for (int e = 1; e < 256; ++e) {
      const Rgb drawn{static_cast<std::uint8_t>(Random(64)), static_cast<std::uint8_t>(Random(64)),
                      static_cast<std::uint8_t>(Random(64))};
      ASSERT_EQ(EntryOf(got, e), drawn) << "entry " << e;
    }
    top = std::max(top, static_cast<int>(*std::max_element(got.begin() + 3, got.end())));
  }
  // Random(64) reaches 63, unlike the Random(63) used by the bands.
  EXPECT_EQ(top, 63);
}

TEST(LineToyFillPaletteRange, SetsExactlyTheRange) {
  struct Case {
    int first, last;
  };
  TestPc t;
  for (const Case& c :
       {Case{0, 0}, Case{16, 31}, Case{240, 255}, Case{0, 255}, Case{255, 255}, Case{10, 9}, Case{255, 0}}) {
    MasterPalette.fill(7);
    FillPaletteRange(static_cast<std::uint8_t>(c.first), static_cast<std::uint8_t>(c.last), 10, 20, 30);
    for (int e = 0; e < 256; ++e) {
      // The range is inclusive at both ends, so Case{16, 31} covers 16 entries.
      const bool inside = e >= c.first && e <= c.last;
      ASSERT_EQ(EntryOf(MasterPalette, e), inside ? (Rgb{10, 20, 30}) : (Rgb{7, 7, 7}))
          << c.first << ".." << c.last << " entry " << e;
    }
  }
}

}  // namespace
}  // namespace spindrel::testing
