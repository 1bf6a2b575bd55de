// A headless host that presses keys at given virtual times, runs probes (a
// look at the machine at a given time) and ends a run that waits too long.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/keys.h"
#include "core/machine.h"
#include "core/vga.h"
#include "host/headless/headless_host.h"
#include "scenes/linetoy/line_toy.h"
#include "tests/test_pc.h"

namespace spindrel::testing {

// A key by the name key scripts use; fails the test on an unknown name.
inline KeyStroke Key(std::string_view name) {
  const std::optional<KeyStroke> key = KeyByName(name);
  EXPECT_TRUE(key.has_value()) << name;
  return key.value_or(KeyStroke{0, 0});
}

inline constexpr Nanos Ms(double ms) { return static_cast<Nanos>(ms * 1e6); }

class TimedKeysHost : public HeadlessHost {
 public:
  // The exit code a run gets when it reaches the deadline.
  static constexpr int kDeadlineExit = 124;

  void PressAt(Nanos when, std::string_view key) {
    AddEvent(when, [k = Key(key)](Machine& m) { m.keyboard().Press(k); });
  }
  void ProbeAt(Nanos when, std::function<void(Machine&)> probe) { AddEvent(when, std::move(probe)); }
  void SetDeadline(Nanos when) { deadline_ = when; }

  const std::vector<std::string>& scenes() const { return scenes_; }
  // The text screen as each scene began.
  const std::vector<std::string>& sceneTexts() const { return sceneTexts_; }

  Nanos NextWakeup() const override { return events_.empty() ? deadline_ : std::min(events_.front().when, deadline_); }
  void Wakeup(Machine& machine, Nanos now) override {
    while (!events_.empty() && events_.front().when <= now) {
      auto action = std::move(events_.front().action);
      events_.erase(events_.begin());
      action(machine);
    }
    if (now >= deadline_) {
      deadline_ = kNever;
      machine.RequestExit(kDeadlineExit);
    }
  }
  void SceneStarted(Machine& machine, std::string_view name, Nanos /*now*/) override {
    scenes_.emplace_back(name);
    sceneTexts_.push_back(machine.text().AsText());
  }

 private:
  struct Event {
    Nanos when;
    std::function<void(Machine&)> action;
  };
  void AddEvent(Nanos when, std::function<void(Machine&)> action) {
    auto at =
        std::upper_bound(events_.begin(), events_.end(), when, [](Nanos w, const Event& e) { return w < e.when; });
    events_.insert(at, Event{when, std::move(action)});
  }

  std::vector<Event> events_;
  Nanos deadline_ = 600 * kNanosPerSecond;
  std::vector<std::string> scenes_;
  std::vector<std::string> sceneTexts_;
};

struct ToyPc {
  TimedKeysHost host;
  Machine pc{host};
  explicit ToyPc(std::uint32_t seed = 1) { FreshStart(pc, seed); }
  void Press(std::string_view key) { pc.keyboard().Press(Key(key)); }
};

}  // namespace spindrel::testing
