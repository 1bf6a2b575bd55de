// A virtual PC for tests: headless, default speed, fresh palettes and
// cross-scene globals.
#pragma once

#include <functional>
#include <optional>

#include "core/globals.h"
#include "core/machine.h"
#include "core/vga.h"
#include "host/headless/headless_host.h"

namespace spindrel::testing {

struct TestPc {
  HeadlessHost host;
  Machine pc{host};
  TestPc() {
    ResetPalettes();
    ResetSceneGlobals();
    pc.fixedSeed = 1;
    pc.randSeed = 1;
  }
};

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
