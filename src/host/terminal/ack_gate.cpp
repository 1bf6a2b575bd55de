/*
 * Requests wait in the order they were sent and each answer retires the oldest, so MaySend times
 * the silence from the front of the queue and judges the picture a second would wait behind from
 * the back.
 */
#include "host/terminal/ack_gate.h"

namespace spindrel::terminal {

bool AckGate::MaySend(Nanos wall) {
  if (!blocking_ && !waiting_.empty() && wall - waiting_.front().sentAt >= (heard_ ? kStalledAfter : kSilentAfter)) {
    blocking_ = true;
  }
  if (blocking_ || waiting_.empty()) return true;
  // The back is the last picture sent, so a second one may go only behind a small picture.
  return unanswered() < kMaxUnanswered && waiting_.back().bytes <= kSmallPicture;
}

void AckGate::Sent(Nanos wall, Nanos shows, std::size_t bytes, bool asked) {
  if (asked) waiting_.push_back(Request{wall, shows, bytes});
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
