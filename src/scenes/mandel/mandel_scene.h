// The Mandelbrot set: shaded-block title, then built up and faded out by a
// moving window.
#pragma once

namespace spindrel {

void MandelScene();

// Puts the scene's state (the title's block settings, the reveal's step) back
// to its start values.
void ResetMandelGlobals();

}  // namespace spindrel
