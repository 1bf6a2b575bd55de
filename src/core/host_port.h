// What the virtual PC asks of whatever shows it and feeds it keys (a window,
// a headless runner). The machine calls these at its sync points; a host
// answers by presenting frames and by pressing keys on the machine's keyboard.
#pragma once

#include <string_view>

#include "core/clock.h"

namespace spindrel {

class Machine;

class HostPort {
 public:
  virtual ~HostPort() = default;

  // A display refresh came due at virtual time `now`: show the picture (the
  // machine's display state), pump input. A real-time host also holds the
  // virtual clock to the wall clock here.
  virtual void Refresh(Machine& machine, Nanos now) = 0;

  // The earliest virtual time at which the host wants control again (scripted
  // keys, snapshots, a stop time); kNever if none.
  virtual Nanos NextWakeup() const { return kNever; }
  // Called once the clock has reached NextWakeup().
  virtual void Wakeup(Machine& /*machine*/, Nanos /*now*/) {}

  // A scene of the demo begins (names as in key scripts and traces).
  virtual void SceneStarted(Machine& /*machine*/, std::string_view /*name*/, Nanos /*now*/) {}

  // The program looked at the keyboard (a key test, or a read about to wait)
  // and found no key waiting. A host may type one now.
  virtual void KeyboardIdle(Machine& /*machine*/) {}

  // True when the virtual clock is held to the wall clock.
  virtual bool RealTime() const { return false; }
  // Wall-clock time in virtual nanoseconds, for hosts that follow it; the
  // machine uses it only when RealTime() and the speed is "max".
  virtual Nanos WallNow() const { return 0; }
};

}  // namespace spindrel
