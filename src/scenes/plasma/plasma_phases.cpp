/*
 * PhaseLoop tests for a key or phase 9, then calls PhasePass and waits 30 ms, so every event fires
 * at a fixed pass count.
 */
#include "scenes/plasma/plasma_phases.h"

#include "core/platform.h"
#include "scenes/plasma/palette_tick.h"
#include "scenes/plasma/plasma_palettes.h"
#include "scenes/plasma/plasma_title.h"

namespace spindrel {

void PhasePass(PhaseClock& clock) {
  clock.s = static_cast<std::int16_t>(clock.s + 1);
  if (clock.s == 64) {
    clock.s = 0;
    clock.p = static_cast<std::int16_t>(clock.p + 1);
  }
  // The fade level runs 0..31 in phase 6 and 32..63 in phase 7, rising every second pass; for
  // example, p 7 and s 10 give 32 + 5 = 37.
  if (clock.p == 6 || clock.p == 7) BlendTowardSpare(static_cast<std::uint8_t>((clock.p - 6) * 32 + clock.s / 2));
  // The clock starts at s 0, but s is raised before this test, so s is 0 here only on the pass
  // where it has just wrapped, the first pass of a phase.
  if (clock.s == 0) {
    if (clock.p == 3) OutlinePass();
    if (clock.p == 6) SpareRotateOn = 1;
    if (clock.p == 8) SpareRotateOn = 0;
  }
}

void PhaseLoop() {
  PhaseClock clock;
  for (;;) {
    if (KeyPressed() || clock.p >= 9) break;
    PhasePass(clock);
    Delay(30);
  }
}

}  // namespace spindrel
