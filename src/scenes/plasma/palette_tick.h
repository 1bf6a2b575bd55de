// The plasma scene's colour rotation, run from the timer tick: every tick
// moves MasterPalette entries 1..127 and 128..254 (and SparePalette 1..127
// while SpareRotateOn is set) two places toward lower numbers and uploads
// MasterPalette. Entries 0 and 255 never move.
#pragma once

#include <cstdint>

#include "core/machine.h"
#include "core/vga.h"

namespace spindrel {

// Non-zero: each tick also rotates SparePalette entries 1..127.
extern std::uint8_t SpareRotateOn;
// The tick handler that was attached before PaletteTick.
extern TickHandler SavedTimerVector;

// The tick routine: chains to SavedTimerVector first, then rotates and uploads.
void PaletteTick();

// Keeps the attached handler in SavedTimerVector and attaches PaletteTick.
void InstallPaletteTick();
// Attaches SavedTimerVector again.
void RemovePaletteTick();

// Installs PaletteTick for its lifetime: removed by Remove() or, on any other
// way out of the scene (a quit key or a run-time error unwinding past it), by
// the destructor. (Machine::Shutdown also puts the BIOS handler back when the
// program ends.)
class PaletteTickInstalled {
 public:
  PaletteTickInstalled() { InstallPaletteTick(); }
  ~PaletteTickInstalled() { Remove(); }
  PaletteTickInstalled(const PaletteTickInstalled&) = delete;
  PaletteTickInstalled& operator=(const PaletteTickInstalled&) = delete;
  void Remove() {
    if (installed_) RemovePaletteTick();
    installed_ = false;
  }

 private:
  bool installed_ = true;
};

}  // namespace spindrel
