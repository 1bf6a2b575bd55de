#include "scenes/opening/title_scene.h"

namespace spindrel {

void TitleScene() {}

}  // namespace spindrel
