// Helpers of the line toy's tests: keys by name, times in milliseconds and a
// fresh machine on the scripted host, ending a run that waits too long.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/keys.h"
#include "core/machine.h"
#include "core/vga.h"
#include "scenes/linetoy/line_toy.h"
#include "tests/support/scripted_host.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {

// A key by the name key scripts use; fails the test on an unknown name.
inline KeyStroke Key(std::string_view name) {
  const std::optional<KeyStroke> key = KeyByName(name);
  EXPECT_TRUE(key.has_value()) << name;
  return key.value_or(KeyStroke{0, 0});
}

inline constexpr Nanos Ms(double ms) { return static_cast<Nanos>(ms * 1e6); }

// How long a toy test waits before its run ends with kDeadlineExit.
inline constexpr Nanos kToyDeadline = 600 * kNanosPerSecond;

struct ToyPc {
  ScriptedHost host;
  Machine pc{host};
  explicit ToyPc(std::uint32_t seed = 1) {
    FreshStart(pc, seed);
    host.SetDeadline(kToyDeadline);
  }
  void Press(std::string_view key) { pc.keyboard().Press(Key(key)); }
};

}  // namespace spindrel::testing
