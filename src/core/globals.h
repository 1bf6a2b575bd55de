// The state that crosses scenes, owned by the sequencer.
#pragma once

#include <cstdint>

namespace spindrel {

extern std::int16_t BrushRadius;   // radius of the opening scenes' brushes
extern std::int16_t ColorFloor;    // floor colour of the glow arithmetic
extern std::uint8_t GlowFloorOn;   // 1: the glow arithmetic uses ColorFloor
extern std::uint8_t GlowMode;      // 1: the glow brush adds; 0: it subtracts
extern std::int16_t BallCount;     // number of orbiting balls, 1..5

// Puts the cross-scene globals (and PlotProc) back to their start values.
void ResetSceneGlobals();

}  // namespace spindrel
