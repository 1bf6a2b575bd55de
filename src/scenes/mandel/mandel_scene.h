// The Mandelbrot set: shaded-block title, then built up and faded out by a
// moving window.
#pragma once

namespace spindrel {

void MandelScene();

}  // namespace spindrel
