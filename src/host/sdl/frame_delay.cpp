/*
 * Records recent wake-to-arrival costs in a ring buffer and turns the worst of them into a wake-up
 * margin.
 */
#include "host/sdl/frame_delay.h"

#include <algorithm>

namespace spindrel::sdl {

Nanos FrameDelay::Margin() const {
  if (count_ < kWarmUp) return kRefreshPeriod;
  const int n = std::min(count_, kHistory);
  const Nanos worst = *std::max_element(costs_.begin(), costs_.begin() + n);
  // A worst cost of 8 ms gives 8 + 2 ms plus kSafety, but never more than one refresh period.
  return std::min(kRefreshPeriod, worst + worst / 4 + kSafety);
}

void FrameDelay::Measured(Nanos woke, Nanos arrived) {
  costs_[static_cast<std::size_t>(next_)] = std::max<Nanos>(0, arrived - woke);
  next_ = (next_ + 1) % kHistory;
  if (count_ < kHistory) ++count_;
}

}  // namespace spindrel::sdl
