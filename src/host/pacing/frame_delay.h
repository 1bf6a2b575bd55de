// When to hand the machine back to compute the next refresh: as late as is
// safe before that refresh is due, so that a key that arrives while the
// window waits is seen by the very next picture (emulator front-ends call
// this a frame delay). The margin left before the due time follows the
// measured cost of a refresh's work (from the planned wake-up, so that
// waking late counts): the largest of the last kHistory but kOutliers, a
// quarter more, plus kSafety. Work that takes most of a refresh leaves no wait
// at all, as without the delay. Pure arithmetic on the wall clock, so that it
// can be tested without waiting.
#pragma once

#include <array>

#include "core/clock.h"

namespace spindrel::host {

class FrameDelay {
 public:
  // Costs remembered: about 0.9 s of refreshes, so that slow refreshes keep
  // the margin wide for a while.
  static constexpr int kHistory = 64;
  // The slowest costs left out: a wake-up the system delayed once in a while
  // (a busy machine) does not widen the margin for every refresh after it.
  static constexpr int kOutliers = 2;
  // Until this many costs are known the margin is a whole refresh.
  static constexpr int kWarmUp = 8;
  // Room for the host's own jitter (waking late, a busy display server).
  static constexpr Nanos kSafety = kNanosPerMilli;

  // How long before a refresh is due the machine is handed back: between
  // kSafety and a whole refresh period.
  Nanos Margin() const;
  // The wall time at which to hand the machine back for a refresh due at
  // wall time `due`.
  Nanos WakeAt(Nanos due) const { return due - Margin(); }
  // The machine, handed back at wall time `woke`, reached its next refresh at
  // `arrived`.
  void Measured(Nanos woke, Nanos arrived);
  int measured() const { return count_; }

 private:
  std::array<Nanos, kHistory> costs_{};
  int next_ = 0;
  int count_ = 0;
};

}  // namespace spindrel::host
