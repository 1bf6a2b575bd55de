#include "scenes/credits/credits_scene.h"

namespace spindrel {

void CreditsScene() {}

}  // namespace spindrel
