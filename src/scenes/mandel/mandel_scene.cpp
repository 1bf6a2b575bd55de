#include "scenes/mandel/mandel_scene.h"

#include "core/vga.h"
#include "scenes/mandel/block_lettering.h"
#include "scenes/mandel/mandel_image.h"
#include "scenes/mandel/mandel_reveal.h"

namespace spindrel {

void ResetMandelGlobals() {
  ShadedMode = true;
  EraseSize = 1;
  CornerValues = {};
  RevealStep = 1;
}

void MandelScene() {
  MandelPicture image;  // filled whole by LoadOrMakeMandel
  SetMode13h();
  ShowMandelTitle();
  LoadOrMakeMandel(image);
  RevealLoop(image);
  // No quit check: a key that ended the reveal stays waiting.
}

}  // namespace spindrel
