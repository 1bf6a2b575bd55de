// A virtual PC for tests: headless, default speed, all program state as at
// program start.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/machine.h"
#include "core/vga.h"
#include "host/headless/headless_host.h"
#include "scenes/program_globals.h"

namespace spindrel::testing {

// All program state and the random seeds as at program start.
inline void FreshStart(Machine& pc, std::uint32_t seed = 1) {
  ResetProgramGlobals();
  pc.fixedSeed = seed;
  pc.randSeed = seed;
}

// A fresh virtual PC on a host of the test's choosing.
template <typename Host>
struct PcOn {
  Host host;
  Machine pc{host};
  PcOn() { FreshStart(pc); }
};

using TestPc = PcOn<HeadlessHost>;

// Runs `body`; returns the exit code if it ended the program, nullopt if it
// returned.
inline std::optional<int> ExitCodeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return std::nullopt;
}

}  // namespace spindrel::testing
