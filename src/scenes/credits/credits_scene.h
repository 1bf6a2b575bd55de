// The credits in the adapter's 8 x 16 character set.
#pragma once

namespace spindrel {

void CreditsScene();

}  // namespace spindrel
