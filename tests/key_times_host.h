// A headless host that types keys at given virtual times.
#pragma once

#include <cstddef>
#include <vector>

#include "core/keyboard.h"
#include "core/machine.h"
#include "host/headless/headless_host.h"

namespace spindrel::testing {

class KeyTimesHost : public HeadlessHost {
 public:
  // Keys are typed in the order they are added; add them in time order.
  void PressAt(Nanos when, KeyStroke key) { keys_.push_back({when, key}); }
  Nanos NextWakeup() const override { return next_ < keys_.size() ? keys_[next_].when : kNever; }
  void Wakeup(Machine& machine, Nanos /*now*/) override { machine.keyboard().Press(keys_[next_++].key); }

 private:
  struct Timed {
    Nanos when;
    KeyStroke key;
  };
  std::vector<Timed> keys_;
  std::size_t next_ = 0;
};

}  // namespace spindrel::testing
