#include "host/terminal/ack_gate.h"

namespace spindrel::terminal {

bool AckGate::MaySend(Nanos wall) {
  if (!blocking_ && !waiting_.empty() && wall - waiting_.front().sentAt >= (heard_ ? kStalledAfter : kSilentAfter)) {
    blocking_ = true;
  }
  return blocking_ || unanswered() < kMaxUnanswered;
}

void AckGate::Sent(Nanos wall, Nanos shows, bool asked) {
  if (asked) waiting_.push_back(Request{wall, shows});
}

Nanos AckGate::Answered(Nanos /*wall*/) {
  heard_ = true;
  if (waiting_.empty()) return kNever;
  const Nanos shows = waiting_.front().shows;
  waiting_.pop_front();
  if (waiting_.empty()) blocking_ = false;
  return shows;
}

}  // namespace spindrel::terminal
