// What every entry of the program shares once its host is set up: the
// virtual PC made from the options, the demo played on it to its end however
// it ends, and the session finished (exit snapshots, recordings, the trace's
// exit line).
#pragma once

#include <functional>
#include <string>

#include "app/cli/options.h"
#include "app/director.h"
#include "app/files/console_font.h"
#include "app/run.h"
#include "core/machine.h"

namespace spindrel::app {

struct SessionSetup {
  const Font8x16* font = nullptr;
  std::string fileFolder;  // where the cache files are; empty: the current folder
  // Called with the machine after the session finished, before it goes.
  std::function<void(const Machine&)> atEnd;
};

// Plays the demo on `director`'s host and returns the exit code.
int PlaySession(Director& director, HostPort& display, const Options& options, const SessionSetup& setup,
                DemoProc demo);

}  // namespace spindrel::app
