// The plasma: title cut out of the image, timed colour phases, the lens.
#pragma once

namespace spindrel {

void PlasmaScene();

}  // namespace spindrel
