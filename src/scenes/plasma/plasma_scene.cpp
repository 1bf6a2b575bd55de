#include "scenes/plasma/plasma_scene.h"

namespace spindrel {

void PlasmaScene() {}

}  // namespace spindrel
