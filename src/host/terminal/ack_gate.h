// Keeps pictures from queueing on the way to a terminal: each picture is
// followed by a device status request (CSI 5 n), whose answer (CSI 0 n) says
// that the terminal has read the picture. At most kMaxUnanswered pictures
// are on their way, and a second only behind a small one (at most
// kSmallPicture bytes): a large picture on a slow link is not kept waiting
// behind another large one. A picture due meanwhile is not sent, and the next
// one sent is the latest (the pictures between are dropped). A slow link so
// shows fewer pictures, never a growing delay.
//
// A terminal that never answers would stop the pictures: when no request
// has been answered kSilentAfter after it went (kStalledAfter for a terminal
// that answered before), the gate opens for good and the pictures go as fast
// as writing them allows (write blocking), without requests. Answers that
// come later still count, and once every request is answered the gate
// paces again.
//
// Pure arithmetic on the wall clock the caller passes, so that it can be
// tested without waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "core/clock.h"

namespace spindrel::terminal {

class AckGate {
 public:
  static constexpr int kMaxUnanswered = 2;
  static constexpr std::size_t kSmallPicture = 8 * 1024;
  static constexpr Nanos kSilentAfter = 1000 * kNanosPerMilli;
  static constexpr Nanos kStalledAfter = 5000 * kNanosPerMilli;

  // True when a picture may be sent at wall time `wall`.
  bool MaySend(Nanos wall);
  // True when a picture sent now is to be followed by a request.
  bool Asking() const { return !blocking_; }
  // A picture of virtual time `shows` and `bytes` went at `wall`, followed by
  // a request when `asked`.
  void Sent(Nanos wall, Nanos shows, std::size_t bytes, bool asked);
  // The terminal answered a request at `wall`; the virtual time of the
  // picture it acknowledged, or kNever for an answer to nothing.
  Nanos Answered(Nanos wall);
  // The terminal answered some other query: it answers.
  void HeardFrom() { heard_ = true; }

  int unanswered() const { return static_cast<int>(waiting_.size()); }
  // Pictures go without waiting for answers (the terminal is silent).
  bool blocking() const { return blocking_; }
  bool heard() const { return heard_; }

 private:
  struct Request {
    Nanos sentAt;
    Nanos shows;
    std::size_t bytes;
  };
  std::deque<Request> waiting_;
  bool heard_ = false;
  bool blocking_ = false;
};

}  // namespace spindrel::terminal
