// Pictures of the display: mode 13h as a 320 x 200 indexed PNG with the DAC as
// its palette and a 5:6 pixel aspect; text mode as a 720 x 400 PNG or as the
// 25 lines of text.
#pragma once

#include <string>

#include "app/record/png_writer.h"
#include "core/machine.h"

namespace spindrel::app {

// Writes a .png or .txt snapshot; false with a reason on failure.
bool WriteSnapshot(const Machine& machine, const std::string& path, std::string& error);

}  // namespace spindrel::app
