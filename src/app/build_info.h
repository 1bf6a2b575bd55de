// What the program was built from, for --version.
#pragma once

namespace spindrel::app {

// The short git commit of the tree the program was built from ("abc1234",
// with "-dirty" when it had uncommitted changes); empty when the tree was not
// a git checkout. Written at every build by cmake/BuildCommit.cmake.
const char* BuildCommit();

// The line --version prints: "spindrel 0.1 (commit abc1234)".
const char* VersionLine();

}  // namespace spindrel::app
