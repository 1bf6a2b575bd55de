// Holds the virtual clock to the wall clock for a window: each display
// refresh is shown when its time comes on the wall clock, the machine sleeps
// while it is ahead, and a stall (a debugger, a suspended process, a slow
// host) moves the clock's epoch instead of making the machine race to catch
// up. Pure arithmetic on two clocks, so that it can be tested without
// waiting.
#pragma once

#include "core/clock.h"

namespace spindrel::host {

class FramePacer {
 public:
  // Past this much lateness the epoch slips.
  static constexpr Nanos kSlipAfter = 100 * kNanosPerMilli;

  // The refresh due at virtual time `now` comes up at wall time `wall`.
  // Returns the wall time at which to show it; the caller sleeps until then.
  // The first call starts the epoch.
  Nanos Schedule(Nanos now, Nanos wall);

  // The wall clock reads `wall` and the refresh scheduled for `due` is ready:
  // true when it should be presented. A refresh that is more than a refresh
  // period late is dropped, unless nothing was shown for a refresh period.
  bool TakeFrame(Nanos due, Nanos wall);

  // Starts the clock again from virtual `now` at wall time `wall` (after a
  // pause): the time in between does not count.
  void Restart(Nanos now, Nanos wall);

  // The wall time at which the refresh at virtual time `now` is due, on the
  // current epoch.
  Nanos WallAt(Nanos now) const { return epoch_ + now; }

  // The virtual time the wall clock stands at, for a machine that follows
  // the wall clock. Never more than two refresh periods past the last
  // refresh scheduled, so that after a stall the machine meets the next
  // refresh (which slips the epoch) instead of jumping ahead.
  Nanos VirtualAt(Nanos wall) const;

  bool started() const { return started_; }
  int slips() const { return slips_; }

 private:
  bool started_ = false;
  Nanos epoch_ = 0;      // wall time of virtual time 0
  Nanos lastNow_ = 0;    // virtual time of the last refresh scheduled
  Nanos lastShown_ = 0;  // wall time of the last refresh presented
  bool shownAny_ = false;
  int slips_ = 0;
};

}  // namespace spindrel::host
