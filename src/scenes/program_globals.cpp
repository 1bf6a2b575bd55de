/*
 * Returns all the program's state to its start values by calling each module's reset in turn.
 */
#include "scenes/program_globals.h"

#include "core/lines.h"
#include "core/vga.h"
#include "scenes/linetoy/line_toy.h"
#include "scenes/mandel/mandel_scene.h"
#include "scenes/opening/strokes.h"
#include "scenes/orbit/balls.h"
#include "scenes/plasma/plasma_scene.h"
#include "scenes/shared/glow_brush.h"

namespace spindrel {

void ResetProgramGlobals() {
  ResetPalettes();
  // PlotProc is cleared here, since it has no reset routine of its own.
  PlotProc = nullptr;
  ResetSharedGlobals();
  ResetOpeningGlobals();
  ResetOrbitGlobals();
  ResetPlasmaGlobals();
  ResetMandelGlobals();
  ResetLineToyGlobals();
  // The credits keep no state between runs.
}

}  // namespace spindrel
