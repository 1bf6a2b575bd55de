/*
 * Keeps one epoch that maps virtual refresh times to wall times. Schedule starts it or slips it,
 * Restart resets it, and TakeFrame decides which refreshes are presented.
 */
#include "host/pacing/frame_pacer.h"

#include <algorithm>

namespace spindrel::host {

Nanos FramePacer::Schedule(Nanos now, Nanos wall) {
  if (!started_) {
    started_ = true;
    epoch_ = wall - now;
  } else if (wall - (epoch_ + now) > kSlipAfter) {
    epoch_ = wall - now;
    ++slips_;
  }
  lastNow_ = now;
  return epoch_ + now;
}

bool FramePacer::TakeFrame(Nanos due, Nanos wall) {
  const bool onTime = wall - due <= kRefreshPeriod;
  const bool starved = !shownAny_ || wall - lastShown_ >= kRefreshPeriod;
  if (!onTime && !starved) return false;
  shownAny_ = true;
  lastShown_ = wall;
  return true;
}

void FramePacer::Restart(Nanos now, Nanos wall) {
  started_ = true;
  epoch_ = wall - now;
  lastNow_ = now;
}

Nanos FramePacer::VirtualAt(Nanos wall) const {
  if (!started_) return 0;
  return std::min(wall - epoch_, lastNow_ + 2 * kRefreshPeriod);
}

}  // namespace spindrel::host
