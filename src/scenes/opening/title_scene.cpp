#include "scenes/opening/title_scene.h"

namespace spindrel {

void TitleScene() {}
void StrokeWordOne() {}
void StrokeWordThree() {}

}  // namespace spindrel
