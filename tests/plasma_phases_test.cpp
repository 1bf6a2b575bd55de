// The plasma scene's palettes and its timed phases.
#include "scenes/plasma/plasma_phases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/platform.h"
#include "scenes/plasma/palette_tick.h"
#include "scenes/plasma/plasma_palettes.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

// One expected palette entry; the bytes are stored unmasked, so values above 63 occur in the upper
// half (entry 128 holds 128, 191, 0, which the display shows as 0, 63, 0 after the & 63 applied in
// the ramp test below).
struct Entry {
  int index;
  int red, green, blue;  // the stored bytes
};
// Names each generated case by its palette index in gtest output.
void PrintTo(const Entry& c, std::ostream* os) { *os << "entry" << c.index; }

// Palette is a flat array of three bytes per entry, so entry i starts at byte i * 3; entry 128,
// for example, starts at byte 384.
std::array<int, 3> At(const Palette& p, int i) { return {p[i * 3], p[i * 3 + 1], p[i * 3 + 2]}; }

// Entries 0..127 are the first 128 * 3 = 384 bytes, which is the part the fade writes.
bool LowerHalvesEqual() { return std::equal(MasterPalette.begin(), MasterPalette.begin() + 384, SparePalette.begin()); }

class PlasmaMasterPalette : public ::testing::TestWithParam<Entry> {};

TEST_P(PlasmaMasterPalette, HoldsTheTitleColoursTheOutlineAndTheLensRamps) {
  TestPc t;
  // Prefilling with 99 makes any entry the builder skips show up as 99 rather than as a leftover
  // zero.
  MasterPalette.fill(99);
  BuildPlasmaMasterPalette();
  const Entry& e = GetParam();
  EXPECT_EQ(At(MasterPalette, e.index), (std::array<int, 3>{e.red, e.green, e.blue}));
}

INSTANTIATE_TEST_SUITE_P(Entries, PlasmaMasterPalette,
                         ::testing::Values(Entry{0, 0, 0, 0}, Entry{1, 21, 21, 32}, Entry{2, 18, 18, 32},
                                           Entry{3, 15, 15, 32}, Entry{4, 0, 0, 32}, Entry{12, 0, 0, 32},
                                           Entry{13, 15, 15, 32}, Entry{14, 16, 16, 32}, Entry{15, 18, 18, 32},
                                           Entry{16, 0, 0, 0}, Entry{127, 0, 0, 0}, Entry{128, 128, 191, 0},
                                           Entry{159, 159, 160, 0}, Entry{160, 191, 0, 128}, Entry{192, 0, 128, 191},
                                           Entry{224, 191, 128, 128}, Entry{254, 161, 158, 158}, Entry{255, 0, 0, 63}));

// Each byte is masked to its low 6 bits before comparing, so stored values such as 191 count as
// 63; each of the four 32-entry ramps runs one component up from 0 to 31 while another falls from
// 63 to 32.
TEST(PlasmaMasterPaletteRamps, TheDisplayShowsFourRampsInTheUpperHalf) {
  TestPc t;
  BuildPlasmaMasterPalette();
  for (int j = 0; j < 32; ++j) {
    auto shown = [](int i) {
      auto e = At(MasterPalette, i);
      for (int& c : e) c &= 63;
      return e;
    };
    EXPECT_EQ(shown(128 + j), (std::array<int, 3>{j, 63 - j, 0})) << j;
    EXPECT_EQ(shown(160 + j), (std::array<int, 3>{63 - j, 0, j})) << j;
    EXPECT_EQ(shown(192 + j), (std::array<int, 3>{0, j, 63 - j})) << j;
    // Entry 224 + 31 = 255 holds the outline colour 0, 0, 63 instead of the last step of the
    // fourth ramp, so j = 31 is skipped there.
    if (j < 31) {
      EXPECT_EQ(shown(224 + j), (std::array<int, 3>{63 - j, j, j})) << j;
    }
  }
}

class PlasmaSparePalette : public ::testing::TestWithParam<Entry> {};

TEST_P(PlasmaSparePalette, HoldsFourGroupsThatRiseSlowlyAndThenFall) {
  TestPc t;
  // As for the master palette, 99 exposes any entry left unwritten; entries 128..255 are expected
  // to come out zero.
  SparePalette.fill(99);
  BuildPlasmaSparePalette();
  const Entry& e = GetParam();
  EXPECT_EQ(At(SparePalette, e.index), (std::array<int, 3>{e.red, e.green, e.blue}));
}

INSTANTIATE_TEST_SUITE_P(Entries, PlasmaSparePalette,
                         ::testing::Values(Entry{0, 0, 0, 0}, Entry{15, 0, 0, 15}, Entry{16, 0, 0, 63},
                                           Entry{31, 0, 0, 3}, Entry{32, 0, 0, 0}, Entry{47, 15, 0, 0},
                                           Entry{48, 63, 0, 0}, Entry{63, 3, 0, 0}, Entry{70, 0, 6, 0},
                                           Entry{81, 0, 59, 0}, Entry{100, 4, 4, 4}, Entry{112, 63, 63, 63},
                                           Entry{127, 3, 3, 3}, Entry{128, 0, 0, 0}, Entry{255, 0, 0, 0}));

// --- The fade step ----------------------------------------------------------------------

struct Blend {
  int level;
  int master, spare;  // one component before the step
  int after;
};
void PrintTo(const Blend& c, std::ostream* os) {
  *os << "level" << c.level << "_master" << c.master << "_spare" << c.spare;
}

class PlasmaBlend : public ::testing::TestWithParam<Blend> {};

// The expected value is master * (63 - level) / 63 + spare * level / 63, each term rounded down on
// its own: level 20, master 10, spare 50 gives 430 / 63 = 6 plus 1000 / 63 = 15, so 21.
TEST_P(PlasmaBlend, MixesEachComponentWithIntegerDivisions) {
  const Blend& c = GetParam();
  TestPc t;
  MasterPalette.fill(static_cast<std::uint8_t>(c.master));
  SparePalette.fill(static_cast<std::uint8_t>(c.spare));
  BlendTowardSpare(static_cast<std::uint8_t>(c.level));
  // Only bytes 0..383 (entries 0..127) take part in the blend; ASSERT stops at the first wrong
  // byte instead of reporting all 384.
  for (int b = 0; b < 384; ++b) ASSERT_EQ(MasterPalette[b], c.after) << b;
  for (int b = 384; b < 768; ++b) ASSERT_EQ(MasterPalette[b], c.master) << "entries 128..255 are left alone";
}

// Levels 0, 64 and 255 all leave the value at 40, so any level outside 1..63 changes nothing;
// level 63 lands exactly on the spare value.
INSTANTIATE_TEST_SUITE_P(Cases, PlasmaBlend,
                         ::testing::Values(Blend{0, 40, 10, 40}, Blend{63, 40, 10, 10}, Blend{63, 0, 63, 63},
                                           Blend{32, 63, 0, 31}, Blend{20, 10, 50, 21},  // 1000/63 + 430/63
                                           Blend{1, 62, 62, 61},  // 0 + 3844 / 63: both terms round down
                                           Blend{64, 40, 10, 40}, Blend{255, 40, 10, 40}));

// Each call mixes from the current MasterPalette, not from the built one, so two steps at level 32
// give 15, not 0.
TEST(PlasmaBlendSteps, StepsCompound) {
  TestPc t;
  MasterPalette.fill(63);
  SparePalette.fill(0);
  BlendTowardSpare(32);  // 31
  BlendTowardSpare(32);  // 31 * 31 / 63 = 15
  EXPECT_EQ(MasterPalette[0], 15);
}

// --- The phase clock --------------------------------------------------------------------

// Runs the passes one by one and notes what each changed.
struct PassLog {
  int firstOutline = 0;           // first pass after which colour 255 is on the screen
  std::vector<int> spareOn;       // passes that left SpareRotateOn set
  int firstPaletteChange = 0;     // first pass that changed MasterPalette
  std::vector<int> equalToSpare;  // passes after which entries 0..127 equal SparePalette's
  int lastPaletteChange = 0;
};

// The loop checks that the clock's s is the pass number mod 64 and p is the pass number divided by
// 64, so 576 passes are nine rounds of 64; the outline is expected at 192 = 3 * 64, and the spare
// flag at passes 384..511, which are rounds 6 and 7.
TEST(PlasmaPhaseClock, EventsFallOnTheirPasses) {
  TestPc t;
  t.pc.SetMode13h();
  // A 10-pixel run of colour 5 on row 100 gives the outline pass something to surround; the final
  // check expects exactly 11 pixels of colour 255 around it.
  for (int x = 50; x < 60; ++x) t.pc.vram[x + 320 * 100] = 5;
  BuildPlasmaMasterPalette();
  BuildPlasmaSparePalette();
  PassLog log;
  PhaseClock clock;
  for (int pass = 1; pass <= 576; ++pass) {
    // A copy taken before each pass is how a change in MasterPalette is detected.
    const Palette before = MasterPalette;
    PhasePass(clock);
    ASSERT_EQ(clock.s, pass % 64);
    ASSERT_EQ(clock.p, pass / 64);
    if (log.firstOutline == 0 && std::count(t.pc.vram.begin(), t.pc.vram.end(), 255) > 0) log.firstOutline = pass;
    // This only records the flag; no tick routine is installed in this test, so nothing rotates.
    if (SpareRotateOn != 0) log.spareOn.push_back(pass);
    if (MasterPalette != before) {
      if (log.firstPaletteChange == 0) log.firstPaletteChange = pass;
      log.lastPaletteChange = pass;
    }
    if (LowerHalvesEqual()) log.equalToSpare.push_back(pass);
  }
  EXPECT_EQ(log.firstOutline, 192);
  // 128 passes means the flag is set for exactly rounds 6 and 7 and is cleared again afterwards.
  ASSERT_EQ(log.spareOn.size(), 128u);
  EXPECT_EQ(log.spareOn.front(), 384);
  EXPECT_EQ(log.spareOn.back(), 511);
  EXPECT_EQ(log.firstPaletteChange, 386) << "levels 0, 0 change nothing; level 1 does";
  // Levels 63, 63 come at passes 510 and 511, the last fade steps: the first
  // lands exactly on SparePalette, and from then on the lower halves agree.
  EXPECT_EQ(log.lastPaletteChange, 510);
  ASSERT_FALSE(log.equalToSpare.empty());
  EXPECT_EQ(log.equalToSpare.front(), 510);
  // Passes 510 through 576 inclusive are 576 - 509 = 67 passes, so once equal the halves stay
  // equal.
  EXPECT_EQ(log.equalToSpare.size(), 576u - 509u);
  EXPECT_EQ(std::count(t.pc.vram.begin(), t.pc.vram.end(), 255), 11) << "one outline pass only";
}

// The entry of SparePalette that MasterPalette's entry 1 pairs with.
int PairingOffset() {
  // Tries each rotation k from 0 to 126 and returns the first k for which master entry i equals
  // spare entry 1 + (i - 1 + k) % 127 for every i in 1..127; k = 2 pairs entry 126 with spare
  // entry 1; it returns -1 when no k fits.
  for (int k = 0; k < 127; ++k) {
    bool all = true;
    for (int i = 1; i <= 127 && all; ++i) {
      const int j = 1 + (i - 1 + k) % 127;
      all = std::equal(MasterPalette.begin() + i * 3, MasterPalette.begin() + i * 3 + 3, SparePalette.begin() + j * 3);
    }
    if (all) return k;
  }
  return -1;
}

TEST(PlasmaPhaseLoop, WithoutAKeyMakes576PassesWhileTheTickRotates) {
  TestPc t;
  t.pc.SetMode13h();
  for (int x = 50; x < 60; ++x) t.pc.vram[x + 320 * 100] = 5;
  // The guard keeps the tick routine installed for the rest of the test, so both palettes rotate
  // while PhaseLoop runs.
  PaletteTickInstalled tick;
  BuildPlasmaMasterPalette();
  BuildPlasmaSparePalette();
  const Palette builtSpare = SparePalette;
  const Nanos start = t.pc.Now();

  PhaseLoop();

  const Nanos took = t.pc.Now() - start;
  // Each of the 576 passes takes at least 30 ms, so the loop lasts at least 17.28 seconds; the
  // upper bound of 18 seconds leaves 0.72 seconds for everything else.
  EXPECT_GE(took, 576 * 30 * kNanosPerMilli);
  EXPECT_LT(took, 18 * kNanosPerSecond) << "the outline scan, the key tests and the ticks' uploads add little";
  EXPECT_EQ(SpareRotateOn, 0);
  EXPECT_EQ(std::count(t.pc.vram.begin(), t.pc.vram.end(), 255), 11);
  // Both palettes rotated in step during the fade, so MasterPalette's lower
  // half is SparePalette's as rotated then, moved on by the ticks since.
  EXPECT_NE(SparePalette, builtSpare) << "the spare palette rotated during the fade";
  const int offset = PairingOffset();
  EXPECT_GE(offset, 0) << "entries 1..127 are SparePalette's, rotated";
  // Each tick moves MasterPalette's entries two places, so the offset is expected to be an even
  // number.
  EXPECT_EQ(offset % 2, 0);
  EXPECT_EQ(At(MasterPalette, 0), At(SparePalette, 0));
}

TEST(PlasmaPhaseLoop, AKeyAlreadyWaitingEndsItBeforeTheFirstPass) {
  TestPc t;
  t.pc.SetMode13h();
  for (int x = 50; x < 60; ++x) t.pc.vram[x + 320 * 100] = 5;
  BuildPlasmaMasterPalette();
  BuildPlasmaSparePalette();
  const Palette master = MasterPalette;
  // The arguments are the character and then the scan code; the key is left in the buffer before
  // the loop starts.
  t.pc.keyboard().Press('k', 37);
  const Nanos start = t.pc.Now();
  PhaseLoop();
  EXPECT_LT(t.pc.Now() - start, kNanosPerMilli);
  // The loop only looks for a waiting key and does not take it out of the buffer.
  EXPECT_TRUE(t.pc.keyboard().Waiting()) << "the key is not taken";
  EXPECT_EQ(std::count(t.pc.vram.begin(), t.pc.vram.end(), 255), 0) << "no outline";
  EXPECT_EQ(MasterPalette, master) << "no fade";
}

}  // namespace
}  // namespace spindrel::testing
