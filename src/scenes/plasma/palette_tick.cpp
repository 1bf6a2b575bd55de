#include "scenes/plasma/palette_tick.h"

#include <algorithm>
#include <array>

#include "core/platform.h"

namespace spindrel {

std::uint8_t SpareRotateOn = 0;
TickHandler SavedTimerVector = nullptr;

namespace {

// Moves the 127 entries first..first + 126 two places toward lower numbers;
// the old first two wrap round to the end of the range.
void RotateRangeByTwo(Palette& palette, int first) {
  constexpr int kCount = 127;
  std::uint8_t* range = palette.data() + first * 3;
  std::array<std::uint8_t, 6> saved{};  // old entries first and first + 1
  std::copy_n(range, 6, saved.begin());
  std::copy_n(range + 6, (kCount - 2) * 3, range);
  std::copy_n(saved.begin(), 6, range + (kCount - 2) * 3);
}

}  // namespace

void PaletteTick() {
  // The previous handler first: it keeps the time of day counting.
  ChainTick(SavedTimerVector);
  // The machine delivers ticks only at its sync points, and the scene's
  // palette steps (building both palettes, each blend step) have none inside
  // them, so these shifts never meet a half-finished step. Ticks do not nest:
  // a tick that comes due during the upload below waits until this returns.
  RotateRangeByTwo(MasterPalette, 1);
  if (SpareRotateOn != 0) RotateRangeByTwo(SparePalette, 1);
  RotateRangeByTwo(MasterPalette, 128);
  UploadPalette();
}

void InstallPaletteTick() {
  SavedTimerVector = GetTickHandler();
  SetTickHandler(&PaletteTick);
}

void RemovePaletteTick() { SetTickHandler(SavedTimerVector); }

}  // namespace spindrel
