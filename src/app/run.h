// The program's entry: reads the command line, sets up the host and the
// virtual PC, plays the demo and puts everything back in order at its end.
#pragma once

namespace spindrel::app {

using DemoProc = void (*)();

// `reset` puts the program's state back as at start; the page calls it before
// each run, since it may run the program more than once.
int RunProgram(int argc, char** argv, DemoProc demo, DemoProc reset = nullptr);

}  // namespace spindrel::app
