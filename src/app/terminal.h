// The terminal host's factory (--terminal): the process's own terminal
// taken, with the colours of --colors or of the environment.
#pragma once

#include <memory>
#include <string>

#include "app/cli/options.h"
#include "core/host_port.h"

namespace spindrel::app {

// Takes the terminal; nullptr with a one-line reason (and nothing written to
// standard output) when standard input or output is not a terminal or TERM
// is unset or dumb.
std::unique_ptr<HostPort> MakeTerminalHost(const Options& options, std::string& error);

}  // namespace spindrel::app
