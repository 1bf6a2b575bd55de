#include "host/pacing/frame_delay.h"

#include <algorithm>
#include <functional>

namespace spindrel::host {

Nanos FrameDelay::Margin() const {
  if (count_ < kWarmUp) return kRefreshPeriod;
  std::array<Nanos, kHistory> sorted = costs_;
  const auto end = sorted.begin() + std::min(count_, kHistory);
  // Sorts descending only far enough that index kOutliers holds the third-largest known cost,
  // leaving out the two worst.
  std::nth_element(sorted.begin(), sorted.begin() + kOutliers, end, std::greater<Nanos>());
  const Nanos worst = sorted[kOutliers];
  // Example: worst 8 ms gives 8 + 2 + 1 = 11 ms, capped at one refresh.
  return std::min(kRefreshPeriod, worst + worst / 4 + kSafety);
}

void FrameDelay::Measured(Nanos woke, Nanos arrived) {
  // A cost below 0 is stored as 0.
  costs_[static_cast<std::size_t>(next_)] = std::max<Nanos>(0, arrived - woke);
  next_ = (next_ + 1) % kHistory;
  if (count_ < kHistory) ++count_;
}

}  // namespace spindrel::host
