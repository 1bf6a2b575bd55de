// The quit check: takes one waiting key; a quit key (Esc, Ctrl-Q, Ctrl-X,
// Alt-Q, Alt-X, F10) ends the program with exit code 0.
#pragma once

namespace spindrel {

void CheckQuit();

}  // namespace spindrel
