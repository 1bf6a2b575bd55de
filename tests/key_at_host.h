// A host that presses one key at a virtual time, keeping a copy of the screen
// and of the colour table as they stood just before.
#pragma once

#include <array>
#include <cstdint>

#include "core/host_port.h"
#include "core/keyboard.h"
#include "core/machine.h"

namespace spindrel::testing {

class KeyAt : public HostPort {
 public:
  KeyAt(Nanos at, KeyStroke key) : at_(at), key_(key) {}
  void Refresh(Machine& /*machine*/, Nanos /*now*/) override {}
  Nanos NextWakeup() const override { return at_; }
  void Wakeup(Machine& machine, Nanos /*now*/) override {
    screen = machine.vram;
    dac = machine.dac();
    machine.keyboard().Press(key_);
    at_ = kNever;
  }
  std::array<std::uint8_t, 65536> screen{};
  DacTable dac{};

 private:
  Nanos at_;
  KeyStroke key_;
};

}  // namespace spindrel::testing
