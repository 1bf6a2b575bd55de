/*
 * Builds the machine from the options and the setup and runs the demo to its end. A ProgramExit
 * gives its code and any other std::exception gives 70. The machine is then shut down and the
 * director finishes, and it may replace the code.
 */
#include "app/session.h"

#include <cstdio>
#include <exception>

namespace spindrel::app {

int PlaySession(Director& director, HostPort& display, const Options& options, const SessionSetup& setup,
                DemoProc demo) {
  int code = 0;
  Machine machine(director, options.opsPerSecond);
  if (!options.saveKeys.empty()) machine.keyboard().SetListener(&director);
  machine.romFont = *setup.font;
  machine.fileFolder = setup.fileFolder;
  machine.fixedSeed = options.seed;
  machine.SetFollowWallClock(options.speedMax && display.RealTime());
  try {
    demo();
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "spindrel: internal error: %s\n", e.what());
    code = 70;
  }
  machine.Shutdown();
  code = director.Finish(machine, code);
  // atEnd runs after Finish, while the machine still exists.
  if (setup.atEnd) setup.atEnd(machine);
  std::fflush(stdout);
  std::fflush(stderr);
  return code;
}

}  // namespace spindrel::app
