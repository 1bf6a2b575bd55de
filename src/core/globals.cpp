/*
 * Defines the cross-scene globals with their start values; ResetSceneGlobals restores those values
 * and also clears PlotProc.
 */
#include "core/globals.h"

#include "core/lines.h"

namespace spindrel {

std::int16_t BrushRadius = 8;
std::int16_t ColorFloor = 28;
std::uint8_t GlowFloorOn = 0;
std::uint8_t GlowMode = 0;
std::int16_t BallCount = 0;

void ResetSceneGlobals() {
  BrushRadius = 8;
  ColorFloor = 28;
  GlowFloorOn = 0;
  GlowMode = 0;
  BallCount = 0;
  PlotProc = nullptr;
}

}  // namespace spindrel
