#include "scenes/linetoy/line_toy.h"

#include "core/platform.h"

namespace spindrel {

void LineToy() {
  SceneStart("intro");
  SceneStart("toy");
}

}  // namespace spindrel
