#include "scenes/orbit/orbit_scene.h"

namespace spindrel {

void InitGlowPaletteAndBalls() {}
void OrbitScene() {}

}  // namespace spindrel
