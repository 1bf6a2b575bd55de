// The scripted host of tests and fuzz targets: headless, and following a
// script on the virtual clock. Keys are typed at given times (once, or again
// and again), the screen and the colour table are kept at a given time,
// probes look at the machine, and a deadline ends a run that waits too long.
// It also notes each scene start with the text screen as it began.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/keyboard.h"
#include "core/machine.h"
#include "host/headless/headless_host.h"

namespace spindrel::testing {

class ScriptedHost : public HeadlessHost {
 public:
  // The exit code a run gets when it reaches the deadline.
  static constexpr int kDeadlineExit = 124;

  // Script entries due at the same time run in the order they were added.
  void PressAt(Nanos when, KeyStroke key) {
    AddEvent(when, [key](Machine& m) { m.keyboard().Press(key); });
  }
  // Types `key` at `from` and again every `period` after, should the scene
  // not have taken it yet.
  void PressEvery(Nanos from, Nanos period, KeyStroke key) {
    AddEvent(from, [this, period, key](Machine& m) {
      m.keyboard().Press(key);
      PressEvery(wokenAt_ + period, period, key);
    });
  }
  // Copies the screen and the colour table into `screen` and `dac`.
  void KeepScreenAt(Nanos when) {
    AddEvent(when, [this](Machine& m) {
      screen = m.vram;
      dac = m.dac();
    });
  }
  void ProbeAt(Nanos when, std::function<void(Machine&)> probe) { AddEvent(when, std::move(probe)); }
  // At `when` the run ends with kDeadlineExit; none unless set.
  void SetDeadline(Nanos when) { deadline_ = when; }

  const std::vector<std::string>& scenes() const { return scenes_; }
  // The text screen as each scene began.
  const std::vector<std::string>& sceneTexts() const { return sceneTexts_; }

  std::array<std::uint8_t, 65536> screen{};  // kept by KeepScreenAt
  DacTable dac{};

  Nanos NextWakeup() const override { return events_.empty() ? deadline_ : std::min(events_.front().when, deadline_); }
  void Wakeup(Machine& machine, Nanos now) override {
    wokenAt_ = now;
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
  Nanos deadline_ = kNever;
  Nanos wokenAt_ = 0;
  std::vector<std::string> scenes_;
  std::vector<std::string> sceneTexts_;
};

}  // namespace spindrel::testing
