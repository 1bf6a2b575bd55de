#include "scenes/opening/signature_scene.h"

namespace spindrel {

void SignatureScene() {}

}  // namespace spindrel
