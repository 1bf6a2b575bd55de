// The plasma: the colours rotate from the timer tick while the title is cut
// out of the plasma image, timed phases outline it and fade its colours, and
// a moving lens then develops the whole picture until a key.
#pragma once

namespace spindrel {

void PlasmaScene();

// Puts the scene's state (the rotation's flag and saved tick routine, the
// image in use) back to its start values.
void ResetPlasmaGlobals();

}  // namespace spindrel
