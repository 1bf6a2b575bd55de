#include "scenes/opening/title_scene.h"

namespace spindrel {

void StrokeWordOne() {}
void StrokeWordThree() {}

}  // namespace spindrel
