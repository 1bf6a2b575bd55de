#include "scenes/plasma/plasma_scene.h"

#include "core/platform.h"
#include "core/quit.h"
#include "scenes/plasma/palette_tick.h"
#include "scenes/plasma/plasma_image.h"
#include "scenes/plasma/plasma_lens.h"
#include "scenes/plasma/plasma_palettes.h"
#include "scenes/plasma/plasma_phases.h"
#include "scenes/plasma/plasma_title.h"

namespace spindrel {

void ResetPlasmaGlobals() {
  SpareRotateOn = 0;
  SavedTimerVector = nullptr;
  PlasmaImage = nullptr;
}

namespace {

// Points PlasmaImage at the scene's image while the scene runs.
class ImageInUse {
 public:
  explicit ImageInUse(PlasmaImageBytes& image) { PlasmaImage = &image; }
  ~ImageInUse() { PlasmaImage = nullptr; }
  ImageInUse(const ImageInUse&) = delete;
  ImageInUse& operator=(const ImageInUse&) = delete;
};

// The plasma values 1..127 become 128..254, the lens's colour numbers.
void LiftImageToUpperHalf(PlasmaImageBytes& image) {
  for (int row = 0; row < 200; ++row) {
    for (int i = row * 320; i < (row + 1) * 320; ++i) image[i] = static_cast<std::uint8_t>(image[i] + 127);
    CountOps(2 * 320);
  }
}

}  // namespace

void PlasmaScene() {
  // From here to the end of the scene every tick rotates and uploads the
  // palette; the scene never uploads it. The guard also detaches the routine
  // when a quit key or a run-time error ends the program inside the scene.
  PaletteTickInstalled tick;
  BuildPlasmaMasterPalette();
  BuildPlasmaSparePalette();

  PlasmaImageBytes image{};
  ImageInUse inUse(image);
  LoadOrMakePlasma(image);

  DrawPlasmaTitle();
  PhaseLoop();
  LiftImageToUpperHalf(image);
  LensLoop();
  CheckQuit();
  tick.Remove();
}

}  // namespace spindrel
