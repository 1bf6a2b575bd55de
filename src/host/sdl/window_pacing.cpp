// The window's pace: each refresh shown when it comes due on the wall
// clock, the machine handed back as late as is safe to compute the next one,
// sleeping (and answering window events) in between, and pauses.
#include <algorithm>
#include <chrono>
#include <ctime>

#include "core/machine.h"
#include "host/sdl/sdl_host.h"

namespace spindrel::sdl {
namespace {

// The longest single wait for window events, so that a signal is noticed
// soon even when the window is quiet.
constexpr int kMaxWaitMs = 50;

}  // namespace

Nanos SdlHost::WallClock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SdlHost::Ending() const { return exitRequested_ || Machine::pendingSignal != 0; }

void SdlHost::Refresh(Machine& machine, Nanos now) {
  PumpEvents(machine);
  Nanos due = 0;
  bool prepared = false;
  for (;;) {
    if (Ending()) return;
    if (paused_) WaitWhilePaused(machine, now);
    if (Ending()) return;
    if (!prepared) {
      // The picture is drawn while there is time; only handing it to the
      // display waits for the refresh to come due.
      Prepare(machine);
      prepared = true;
      // Work that started at once had the time it needed: it says nothing
      // about the usual work, for which the margin is kept.
      if (workStart_ != 0 && !startedAtOnce_) delay_.Measured(workStart_, WallClock());
      workStart_ = 0;
    }
    due = pacer_.Schedule(now, WallClock());
    SleepUntil(machine, due);
    if (!paused_) break;
  }
  if (Ending()) return;
  ShowRefresh(machine, now, due);
  HandBack(machine);
}

void SdlHost::ShowRefresh(Machine& machine, Nanos now, Nanos due) {
  const Nanos wall = WallClock();
  if (!pacer_.TakeFrame(due, wall)) {
    ++counts_.dropped;
    return;
  }
  // With vsync a present waits for the monitor: offer it at most one
  // picture per monitor refresh.
  if (vsyncOn_ && wall - lastPresent_ < monitorPeriod_ / 2) return;
  // A picture that changed during the wait (a resized window) is drawn now.
  if (!Show(machine)) return;
  if (counts_.presented == 0) {
    // The clock starts when the first picture is on the screen: the
    // window's first paint takes a few milliseconds of the display server's
    // (the whole window, its shared memory set up), and the refreshes after
    // it are due from then.
    pacer_.Restart(now, lastPresent_);
  } else if (lastPresent_ - due > PresentCounts::kLateAfter) {
    ++counts_.late;
  }
  ++counts_.presented;
}

void SdlHost::HandBack(Machine& machine) {
  RunWindowActions(machine);
  const Nanos shown = WallClock();
  Nanos wake = shown;
  startedAtOnce_ = false;
  if (frameDelay_ && !paused_ && !Ending()) {
    const Nanos next = Machine::RefreshTime(machine.refreshCount());
    if (keyTyped_ || machine.host().NextWakeup() < next) {
      // A key typed since the machine was last handed back (while the
      // picture waited to be shown), or something due before the next
      // refresh (a scripted key, a snapshot): its work may be far larger
      // than a refresh's usual (a key that ends a scene, a new video mode),
      // so it starts at once.
      startedAtOnce_ = true;
    } else {
      // The keys that arrive until then are seen by the next refresh's work;
      // the first one ends the wait, as its work is unknown (the test card's
      // and the demo's keys change the video mode, end scenes).
      wake = std::max(shown, delay_.WakeAt(pacer_.WallAt(next)));
      SleepUntil(machine, wake, true);
      if (keyTyped_) {
        startedAtOnce_ = true;
        wake = WallClock();
      }
    }
  }
  // Waking late counts as part of the work; a pause or the end cuts the wait short.
  workStart_ = std::min(WallClock(), wake);
  keyTyped_ = false;
}

void SdlHost::SleepUntil(Machine& machine, Nanos until, bool untilKey) {
  for (;;) {
    if (Ending() || paused_ || (untilKey && keyTyped_)) return;
    const Nanos left = until - WallClock();
    if (left <= 0) return;
    if (left >= kNanosPerMilli) {
      const int ms = static_cast<int>(std::min<Nanos>(left / kNanosPerMilli, kMaxWaitMs));
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, ms) != 0) {
        HandleEvent(machine, event);
        PumpEvents(machine);
      }
    } else {
      const timespec rest{0, static_cast<long>(left)};
      nanosleep(&rest, nullptr);
    }
  }
}

void SdlHost::WaitWhilePaused(Machine& machine, Nanos now) {
  workStart_ = 0;  // a pause is not work
  redraw_ = true;
  Show(machine);
  while (paused_ && !Ending()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kMaxWaitMs * 2) != 0) HandleEvent(machine, event);
    if (redraw_) Show(machine);
  }
  pacer_.Restart(now, WallClock());
}

}  // namespace spindrel::sdl
