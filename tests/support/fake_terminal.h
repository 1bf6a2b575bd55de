// A terminal for the terminal host's tests, on a virtual wall clock: the
// host's bytes go over a link (unlimited, or so many bytes per second with a
// buffer of so many bytes, and a delay each way) into a real terminal
// emulator (VtermScreen), whose answers come back the same way; keys are
// typed at given times; resizes, stops and continues come when the test says.
// Waiting moves the virtual clock, in steps of at most a millisecond, to the
// next thing that happens: nothing sleeps.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "host/terminal/terminal_io.h"
#include "tests/support/vterm_screen.h"

namespace spindrel::testing {

struct LinkConfig {
  std::int64_t bytesPerSecond = 0;  // 0: no limit
  std::size_t buffer = 64 * 1024;   // what the sender takes before the link
  Nanos delay = 0;                  // each way
  bool answers = true;              // false: a terminal that never answers
  // At most this many bytes reach the terminal at once, so that sequences
  // are split across its reads.
  std::size_t chunk = 0;
  // Says it has synchronized output (libvterm has not, and says so).
  bool synchronizedOutput = false;
  // Keeps every byte written (log()).
  bool keepLog = false;
};

class FakeTerminal {
 public:
  FakeTerminal(int cols, int rows, LinkConfig link = {}) : screen_(cols, rows), cols_(cols), rows_(rows), link_(link) {
    screen_.Feed(terminal::kEnterScreen);
  }

  VtermScreen& screen() { return screen_; }
  Nanos now() const { return now_; }
  std::uint64_t bytesWritten() const { return written_; }
  const std::string& log() const { return log_; }
  int suspends() const { return suspends_; }
  // The most bytes that were ever written and not yet shown.
  std::size_t mostInFlight() const { return mostInFlight_; }

  void TypeAt(Nanos when, std::string bytes) {
    typed_.push_back({when, std::move(bytes)});
    std::stable_sort(typed_.begin(), typed_.end(), [](const Timed& a, const Timed& b) { return a.at < b.at; });
  }
  void ResizeTo(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    screen_.Resize(cols, rows);
    events_ |= terminal::TerminalIo::kResized;
  }
  void AskToStop() { events_ |= terminal::TerminalIo::kStopAsked; }
  void Continued() { events_ |= terminal::TerminalIo::kContinued; }

  // --- what TerminalIo asks ---
  long Write(std::string_view bytes) {
    const std::size_t room = link_.buffer > wire_.size() ? link_.buffer - wire_.size() : 0;
    const std::size_t n =
        link_.bytesPerSecond == 0 && link_.delay == 0 && link_.chunk == 0 ? bytes.size() : std::min(room, bytes.size());
    wire_.append(bytes.substr(0, n));
    if (link_.keepLog) log_.append(bytes.substr(0, n));
    written_ += n;
    mostInFlight_ = std::max(mostInFlight_, wire_.size());
    Deliver(0);
    return static_cast<long>(n);
  }
  bool Read(std::string& into) {
    Deliver(0);
    while (!answers_.empty() && answers_.front().at <= now_) {
      into += answers_.front().bytes;
      answers_.pop_front();
    }
    while (!typed_.empty() && typed_.front().at <= now_) {
      into += typed_.front().bytes;
      typed_.pop_front();
    }
    return true;
  }
  void Wait(Nanos until, bool forWrite) {
    // Whether anything the host waits for has come.
    auto ready = [&]() {
      if (events_ != 0) return true;
      if (!answers_.empty() && answers_.front().at <= now_) return true;
      if (!typed_.empty() && typed_.front().at <= now_) return true;
      return forWrite && wire_.size() < link_.buffer;
    };
    while (now_ < until && !ready()) {
      const Nanos step = std::min(until - now_, kNanosPerMilli);
      Deliver(step);
    }
  }
  void Size(int& cols, int& rows) const {
    cols = cols_;
    rows = rows_;
  }
  unsigned TakeEvents() {
    const unsigned e = events_;
    events_ = 0;
    return e;
  }
  void Suspend() {
    ++suspends_;
    Flush();
    screen_.Feed(terminal::kLeaveScreen);
    screen_.Feed(terminal::kEnterScreen);
  }
  // Everything written reaches the terminal now.
  void Flush() {
    std::string all;
    all.swap(wire_);
    Show(all);
  }

 private:
  struct Timed {
    Nanos at;
    std::string bytes;
  };

  void Show(std::string_view bytes) {
    screen_.FeedInChunks(bytes, link_.chunk);
    std::string answer = screen_.TakeAnswers();
    if (link_.synchronizedOutput) {
      if (const auto at = answer.find("\x1b[?2026;0$y"); at != std::string::npos) answer[at + 8] = '2';
    }
    if (link_.answers && !answer.empty()) answers_.push_back({now_ + 2 * link_.delay, std::move(answer)});
  }

  // Moves the clock by `step`, carrying the link's bytes on.
  void Deliver(Nanos step) {
    now_ += step;
    if (link_.bytesPerSecond == 0) {
      // Bytes take the link's delay; answers are timed from when they arrive.
      if (!wire_.empty()) {
        std::string all;
        all.swap(wire_);
        Show(all);
      }
      return;
    }
    credit_ += static_cast<double>(step) * static_cast<double>(link_.bytesPerSecond) / 1e9;
    const auto n = std::min(wire_.size(), static_cast<std::size_t>(credit_));
    if (n > 0) {
      credit_ -= static_cast<double>(n);
      const std::string part = wire_.substr(0, n);
      wire_.erase(0, n);
      Show(part);
    }
    if (wire_.empty()) credit_ = std::min(credit_, 1.0);
  }

  VtermScreen screen_;
  int cols_;
  int rows_;
  LinkConfig link_;
  Nanos now_ = kNanosPerSecond;  // any start
  std::string wire_;
  double credit_ = 0;
  std::deque<Timed> answers_;
  std::deque<Timed> typed_;
  unsigned events_ = 0;
  std::uint64_t written_ = 0;
  std::string log_;
  std::size_t mostInFlight_ = 0;
  int suspends_ = 0;
};

// The host's view of a FakeTerminal the test keeps.
class FakeTerminalIo : public terminal::TerminalIo {
 public:
  explicit FakeTerminalIo(FakeTerminal& t) : t_(t) {}
  Nanos Now() const override { return t_.now(); }
  long Write(std::string_view bytes) override { return t_.Write(bytes); }
  bool Read(std::string& into) override { return t_.Read(into); }
  void Wait(Nanos until, bool forWrite) override { t_.Wait(until, forWrite); }
  void Size(int& cols, int& rows) override { t_.Size(cols, rows); }
  unsigned TakeEvents() override { return t_.TakeEvents(); }
  void Suspend() override { t_.Suspend(); }

 private:
  FakeTerminal& t_;
};

}  // namespace spindrel::testing
