// All of the program's state outside the machine, back to what it is when
// the program starts: for running the demo's procedures more than once in one
// process (tests, benchmarks, fuzz targets).
#pragma once

namespace spindrel {

// The palettes, PlotProc, the shared brush settings and every scene's own
// state. A scene folder with state of its own adds its reset here.
void ResetProgramGlobals();

}  // namespace spindrel
