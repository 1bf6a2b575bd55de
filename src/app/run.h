// The program's entry: reads the command line, sets up the host and the
// virtual PC, plays the demo and puts everything back in order at its end.
#pragma once

namespace spindrel::app {

using DemoProc = void (*)();

int RunProgram(int argc, char** argv, DemoProc demo);

}  // namespace spindrel::app
