// The timer-tick palette rotation of the plasma scene.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "core/platform.h"
#include "scenes/plasma/palette_tick.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

// Entry i of the palette holds (i, salt, 255 - i): every entry different.
Palette Numbered(std::uint8_t salt) {
  // Byte 0 holds the entry's own number, so Origin can tell where an entry came from; byte 2, 255
  // - i, checks that the three bytes of an entry move together.
  Palette p{};
  for (int i = 0; i < 256; ++i) {
    p[i * 3] = static_cast<std::uint8_t>(i);
    p[i * 3 + 1] = salt;
    p[i * 3 + 2] = static_cast<std::uint8_t>(255 - i);
  }
  return p;
}

// The entry number that now sits at place i (from the numbering above).
int Origin(const Palette& p, int i) { return p[i * 3]; }

struct TickFixture : ::testing::Test {
  TestPc t;
  void SetUp() override {
    MasterPalette = Numbered(1);
    SparePalette = Numbered(2);
    SpareRotateOn = 0;
    // PaletteTick chains to this saved vector, and that is why one tick advances biosTicks by one.
    SavedTimerVector = &Machine::BiosTickHandler;
  }
  // SpareRotateOn is global, so it is cleared after each test and cannot leak into the next one.
  void TearDown() override { SpareRotateOn = 0; }
};

using PaletteTickRotation = TickFixture;

TEST_F(PaletteTickRotation, OneTickMovesBothRangesTwoPlacesDown) {
  const std::uint32_t ticks = t.pc.biosTicks();
  PaletteTick();
  EXPECT_EQ(t.pc.biosTicks(), ticks + 1) << "the previous handler ran";
  // Entries 1..127 rotate as one ring of 127 and move two places: place i takes entry i + 2, and
  // the last two places take entries 1 and 2.
  for (int i = 1; i <= 125; ++i) EXPECT_EQ(Origin(MasterPalette, i), i + 2) << i;
  EXPECT_EQ(Origin(MasterPalette, 126), 1);
  EXPECT_EQ(Origin(MasterPalette, 127), 2);
  // Entries 128..254 form a second ring of 127 with the same two-place step; entry 255 is outside
  // it.
  for (int i = 128; i <= 252; ++i) EXPECT_EQ(Origin(MasterPalette, i), i + 2) << i;
  EXPECT_EQ(Origin(MasterPalette, 253), 128);
  EXPECT_EQ(Origin(MasterPalette, 254), 129);
  EXPECT_EQ(Origin(MasterPalette, 0), 0);
  EXPECT_EQ(Origin(MasterPalette, 255), 255);
  EXPECT_EQ(SparePalette, Numbered(2)) << "the flag is clear";
  // Whole entries move, and the adapter shows the result.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(MasterPalette[i * 3 + 2], 255 - Origin(MasterPalette, i));
    // The adapter receives each stored byte masked to its low 6 bits.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t.pc.dac()[i * 3 + c], MasterPalette[i * 3 + c] & 63);
  }
}

// After n ticks each ring has moved 2n places mod 127; because 127 is odd, that is zero first at n
// = 127, when it has moved 254 = 2 * 127 places.
TEST_F(PaletteTickRotation, EachRangeIsBackInOrderAfter127TicksAndNotBefore) {
  for (int n = 1; n <= 127; ++n) {
    PaletteTick();
    if (n < 127) {
      EXPECT_NE(MasterPalette, Numbered(1)) << n;
    }
  }
  EXPECT_EQ(MasterPalette, Numbered(1));
  EXPECT_EQ(SparePalette, Numbered(2));
}

TEST_F(PaletteTickRotation, EntriesZeroAnd255NeverMove) {
  SpareRotateOn = 1;
  for (int n = 0; n < 300; ++n) {
    PaletteTick();
    ASSERT_EQ(Origin(MasterPalette, 0), 0);
    ASSERT_EQ(Origin(MasterPalette, 255), 255);
    ASSERT_EQ(Origin(SparePalette, 0), 0);
  }
}

TEST_F(PaletteTickRotation, WhileTheFlagIsSetTheSparePaletteMovesInStep) {
  SpareRotateOn = 1;
  for (int n = 1; n <= 200; ++n) {
    PaletteTick();
    if (n == 60) SpareRotateOn = 0;  // from here only MasterPalette moves
    if (n == 90) SpareRotateOn = 1;  // and again both, 30 ticks apart
    // Ticks 61..90 move MasterPalette alone: it runs that many ticks ahead.
    const int ahead = n < 60 ? 0 : (n < 90 ? n - 60 : 30);
    for (int i = 1; i <= 127; ++i) {
      // At 30 ticks ahead, master entry 1 pairs with spare entry 1 + 60 = 61.
      const int spareAt = 1 + (i - 1 + 2 * ahead) % 127;
      ASSERT_EQ(Origin(MasterPalette, i), Origin(SparePalette, spareAt)) << "tick " << n << " entry " << i;
    }
    for (int i = 128; i < 256; ++i) ASSERT_EQ(Origin(SparePalette, i), i) << "only 1..127 of the spare move";
  }
}

TEST(PaletteTickInstall, RunsOnTheMachinesTickAndKeepsTheTimeOfDay) {
  TestPc t;
  MasterPalette = Numbered(1);
  ASSERT_EQ(GetTickHandler(), &Machine::BiosTickHandler);
  InstallPaletteTick();
  EXPECT_EQ(SavedTimerVector, &Machine::BiosTickHandler);
  EXPECT_EQ(GetTickHandler(), &PaletteTick);

  const std::uint32_t before = t.pc.biosTicks();
  // One second of virtual time gives 18 ticks; with 36 places moved, place 100 holds entry 1 + (99
  // + 36) % 127 = 9.
  Delay(1000);
  const std::uint32_t ticks = t.pc.biosTicks() - before;
  EXPECT_EQ(ticks, 18u) << "one second of ticks, each chained to the BIOS handler";
  for (int i = 1; i <= 127; ++i) EXPECT_EQ(Origin(MasterPalette, i), 1 + (i - 1 + 2 * 18) % 127) << i;
  for (int i = 0; i < 768; ++i) ASSERT_EQ(t.pc.dac()[i], MasterPalette[i] & 63) << "uploaded";

  RemovePaletteTick();
  EXPECT_EQ(GetTickHandler(), &Machine::BiosTickHandler);
  const Palette still = MasterPalette;
  Delay(1000);
  EXPECT_EQ(MasterPalette, still);
  // After removal the BIOS handler still counts ticks, but the palette stays as it was.
  EXPECT_GT(t.pc.biosTicks(), before + ticks);
}

TEST(PaletteTickInstall, TheGuardDetachesTheRoutineWhenTheProgramEndsInsideIt) {
  TestPc t;
  // ExitCodeOf catches the program's end with code 3; the guard's destructor runs as the program
  // unwinds and puts the BIOS handler back.
  EXPECT_EQ(ExitCodeOf([] {
              PaletteTickInstalled tick;
              EXPECT_EQ(GetTickHandler(), &PaletteTick);
              Delay(200);
              EndProgram(3);
            }),
            3);
  EXPECT_EQ(GetTickHandler(), &Machine::BiosTickHandler);
  {
    PaletteTickInstalled tick;
    tick.Remove();
    EXPECT_EQ(GetTickHandler(), &Machine::BiosTickHandler);
    // Setting the vector by hand after Remove shows that the guard's destructor does not touch it
    // a second time.
    SetTickHandler(&PaletteTick);  // a removed guard leaves the vector alone
  }
  EXPECT_EQ(GetTickHandler(), &PaletteTick);
  // Restores the BIOS handler so that the next test starts from the default vector.
  RemovePaletteTick();
}

}  // namespace
}  // namespace spindrel::testing
