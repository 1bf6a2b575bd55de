/*
 * Checks that one call to ResetProgramGlobals puts the scenes' shared globals back to their start
 * values. Disturb writes a value other than the start value into each global the test names, and
 * the test then expects the start value back in each one.
 */
#include "scenes/program_globals.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/lines.h"
#include "core/vga.h"
#include "scenes/linetoy/line_toy.h"
#include "scenes/mandel/block_lettering.h"
#include "scenes/mandel/mandel_reveal.h"
#include "scenes/opening/strokes.h"
#include "scenes/orbit/balls.h"
#include "scenes/plasma/palette_tick.h"
#include "scenes/plasma/plasma_image.h"
#include "scenes/shared/glow_brush.h"

namespace spindrel {
namespace {

// An empty routine whose address gives SavedTimerVector a non-null value for the reset to clear.
void SomeTickRoutine() {}

// Every global as a run might leave it, none at its start value.
void Disturb(PlasmaImageBytes& image) {
  MasterPalette.fill(9);
  SparePalette.fill(9);
  PlotProc = PlotIncrement;
  BrushRadius = 2;
  ColorFloor = 8;
  GlowFloorOn = 1;
  GlowMode = 1;
  TintOffset = 12;
  BallCount = 3;
  // Only one element of each table is changed, and the test reads back those same elements, so a
  // reset that cleared only part of a table would show only if it missed these indices.
  BallTable[4] = {1, 2, 3};
  BallScreen[0] = {10, 20};
  Trail[9][2] = {30, 40};
  SpareRotateOn = 1;
  SavedTimerVector = &SomeTickRoutine;
  // PlasmaImage points at the caller's buffer, which the test keeps alive until the end, so the
  // reset has a live non-null pointer to clear.
  PlasmaImage = &image;
  ShadedMode = false;
  EraseSize = 7;
  CornerValues = {1, 2, 3, 4};
  RevealStep = -1;
  ToyQuit = 1;
  ToyRestart = 1;
  ToyLineCount = 1234;
}

TEST(ProgramGlobals, OneResetPutsEveryGlobalBackToItsStartValue) {
  auto image = std::make_unique<PlasmaImageBytes>();
  Disturb(*image);
  // The reset is called once, after every global has been changed, so no value can come from an
  // earlier reset or from static initialisation alone.
  ResetProgramGlobals();
  EXPECT_EQ(MasterPalette, Palette{});
  EXPECT_EQ(SparePalette, Palette{});
  EXPECT_EQ(PlotProc, nullptr);
  EXPECT_EQ(BrushRadius, 8);
  EXPECT_EQ(ColorFloor, 28);
  EXPECT_EQ(GlowFloorOn, 0);
  EXPECT_EQ(GlowMode, 0);
  EXPECT_EQ(TintOffset, 0);
  EXPECT_EQ(BallCount, 0);
  EXPECT_EQ(BallTable[4].x, 0);
  EXPECT_EQ(BallTable[4].y, 0);
  EXPECT_EQ(BallTable[4].z, 0);
  EXPECT_EQ(BallScreen[0], (ScreenPoint{0, 0}));
  EXPECT_EQ(Trail[9][2], (ScreenPoint{0, 0}));
  EXPECT_EQ(SpareRotateOn, 0);
  EXPECT_EQ(SavedTimerVector, nullptr);
  EXPECT_EQ(PlasmaImage, nullptr);
  EXPECT_TRUE(ShadedMode);
  EXPECT_EQ(EraseSize, 1);
  EXPECT_EQ(CornerValues.topLeft, 0.0);
  EXPECT_EQ(CornerValues.bottomRight, 0.0);
  EXPECT_EQ(RevealStep, 1);
  EXPECT_EQ(ToyQuit, 0);
  EXPECT_EQ(ToyRestart, 0);
  EXPECT_EQ(ToyLineCount, 0u);
}

}  // namespace
}  // namespace spindrel
