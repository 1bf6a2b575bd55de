// The signature lettered on a brick wall, then palette cycling until a key.
#pragma once

namespace spindrel {

void SignatureScene();

}  // namespace spindrel
