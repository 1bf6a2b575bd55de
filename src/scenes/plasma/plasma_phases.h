// The timed phases over the title: a step counter s (0..63) and a phase
// counter p advance once per pass, 30 ms apart. Pass 192 draws the outline;
// passes 384..511 fade the title's colours into SparePalette (both palettes
// rotating in step meanwhile); pass 576 ends the phases.
#pragma once

#include <cstdint>

namespace spindrel {

struct PhaseClock {
  std::int16_t s = 0;
  std::int16_t p = 0;
};

// One pass after the loop's test: advances the clock and runs the pass's
// events (fade step, outline, the spare rotation flag).
void PhasePass(PhaseClock& clock);

// Passes until a key is waiting (not taken) or phase 9 is reached, with a
// 30 ms wait after each.
void PhaseLoop();

}  // namespace spindrel
