// The title's stroke tables and their walk: strokes of four signed 16-bit
// coordinates, written as chains of points, walked one pixel step at a time.
#pragma once

#include "core/stroke.h"

namespace spindrel::mandel {

// The shared stroke type and walk, by the names the title code uses.
using spindrel::Chain;
using spindrel::Join;
using spindrel::Point;
using spindrel::StepToward;
using spindrel::Stroke;
using spindrel::StrokeList;

}  // namespace spindrel::mandel
