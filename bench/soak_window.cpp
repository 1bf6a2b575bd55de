// The demo as `spindrel` plays it, for bench/soak_window.sh: the same
// sequencer (src/main.cpp, its main renamed DemoMain when built into this
// program), and at the end a line with what the window's refreshes came to:
// pictures presented, presented late, and refreshes dropped.
//
//   spindrel_soak_window [program options]
#include <cstdio>

#include "host/sdl/sdl_host.h"

#undef main
int DemoMain(int argc, char** argv);  // src/main.cpp

int main(int argc, char** argv) {
  const int code = DemoMain(argc, argv);
  const spindrel::sdl::PresentCounts counts = spindrel::sdl::SdlHost::ClosedWindowCounts();
  std::fprintf(stderr, "soak: presented %llu late %llu dropped %llu\n",
               static_cast<unsigned long long>(counts.presented), static_cast<unsigned long long>(counts.late),
               static_cast<unsigned long long>(counts.dropped));
  return code;
}
