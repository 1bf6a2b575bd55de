#include "scenes/mandel/mandel_scene.h"

namespace spindrel {

void MandelScene() {}

}  // namespace spindrel
