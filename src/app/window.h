// The window host's factory, so that the program's entry does not depend on
// how the window is made.
#pragma once

#include <memory>
#include <string>

#include "app/cli/options.h"
#include "core/host_port.h"

namespace spindrel::app {

// Opens the window; nullptr with a one-line reason when that is impossible
// (no display, no window support).
std::unique_ptr<HostPort> MakeWindowHost(const Options& options, std::string& error);

// What the windows of this process presented, once they are closed, for
// --stats: "N pictures shown, L late, D dropped".
std::string WindowStats();

}  // namespace spindrel::app
