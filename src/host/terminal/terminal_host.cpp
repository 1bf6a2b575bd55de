#include "host/terminal/terminal_host.h"

#include <algorithm>
#include <chrono>
#include <csignal>

#include "core/machine.h"
#include "host/pc_keyboard.h"

namespace spindrel::terminal {
namespace {

// The longest single wait, so that a signal is noticed soon.
constexpr Nanos kMaxWait = 50 * kNanosPerMilli;

// Sets a 24-bit colour and asks the terminal which colour is set (DECRQSS):
// a terminal with 24-bit colour says 1:2:3 back.
constexpr std::string_view kColourQuery = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
// Whether synchronized output is there (DECRQM 2026), then the primary
// device attributes, which every terminal answers, last.
constexpr std::string_view kModeQuery = "\x1b[?2026$p";
constexpr std::string_view kAttributesQuery = "\x1b[c";
constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";
constexpr std::string_view kStatusRequest = "\x1b[5n";

}  // namespace

TerminalHost::TerminalHost(std::unique_ptr<TerminalIo> io, const TerminalConfig& config)
    : io_(std::move(io)), config_(config) {
  picture_.SetColours(config_.colours.value_or(config_.environmentColours));
}

TerminalHost::~TerminalHost() {
  // The tail of the last picture, and the answers still on their way (to
  // the first queries too), so that none reaches the shell.
  const Nanos deadline = io_->Now() + kDrainWait;
  auto waiting = [this] {
    return !pending_.empty() || (gate_.unanswered() > 0 && !gate_.blocking()) || (started_ && !attributesSeen_);
  };
  while (!gone_ && waiting() && io_->Now() < deadline) {
    io_->Wait(std::min(deadline, io_->Now() + kMaxWait), !pending_.empty());
    Flush();
    Pump(nullptr);
  }
}

bool TerminalHost::Ending() const { return gone_ || Machine::pendingSignal != 0; }

void TerminalHost::Start(Machine& machine) {
  started_ = true;
  Relayout();
  std::string burst;
  if (!config_.colours) burst += kColourQuery;
  burst += kModeQuery;
  burst += kAttributesQuery;
  pending_ += burst;
  Flush();
  const Nanos deadline = io_->Now() + kQueryWait;
  while (!attributesSeen_ && !Ending() && io_->Now() < deadline) {
    io_->Wait(deadline, !pending_.empty());
    Flush();
    Pump(&machine);
  }
}

void TerminalHost::Relayout() {
  int cols = 0;
  int rows = 0;
  io_->Size(cols, rows);
  picture_.SetSize(cols, rows);
  picture_.Invalidate();
  encoder_.Forget();
}

void TerminalHost::Flush() {
  while (!pending_.empty()) {
    const long n = io_->Write(pending_);
    if (n < 0) {
      gone_ = true;
      pending_.clear();
      return;
    }
    if (n == 0) return;
    pending_.erase(0, static_cast<std::size_t>(n));
  }
}

void TerminalHost::Pump(Machine* machine) {
  input_.clear();
  if (!io_->Read(input_)) gone_ = true;
  const Nanos now = io_->Now();
  inputs_.clear();
  if (!input_.empty()) decoder_.Feed(input_, now, inputs_);
  decoder_.Expire(now, inputs_);
  for (const TermInput& in : inputs_) Take(machine, in);
  if (gone_ && machine != nullptr) machine->RequestExit(128 + SIGHUP);
}

void TerminalHost::Take(Machine* machine, const TermInput& in) {
  if (!in.isKey) {
    switch (in.reply) {
      case ReplyKind::kStatus: {
        const Nanos shows = gate_.Answered(io_->Now());
        if (shows != kNever && pacer_.started()) {
          const Nanos lag = std::max<Nanos>(0, io_->Now() - pacer_.WallAt(shows));
          ++counts_.answered;
          counts_.lagSum += lag;
          counts_.maxLag = std::max(counts_.maxLag, lag);
        }
        break;
      }
      case ReplyKind::kAttributes:
        attributesSeen_ = true;
        gate_.HeardFrom();
        break;
      case ReplyKind::kMode:
        if (in.mode == 2026 && in.value >= 1 && in.value <= 3) synchronized_ = true;
        break;
      case ReplyKind::kStatusString:
        if (!config_.colours && in.value == 1 && picture_.colours() != ColourMode::kTrue &&
            (in.text.find("1:2:3") != std::string::npos || in.text.find("1;2;3") != std::string::npos)) {
          picture_.SetColours(ColourMode::kTrue);
          encoder_.Forget();
        }
        break;
    }
    return;
  }
  if (machine == nullptr) return;
  if (paused_) {
    // As on the PC, the key that ends a pause is used up by it.
    if (!host::IsModifier(in.key)) paused_ = false;
    return;
  }
  if (in.key == host::PcKey::kPause && (in.mods & host::kModCtrl) == 0) {
    paused_ = true;
    return;
  }
  const host::BiosKey bios = host::BiosKeyFor(in.key, in.mods);
  switch (bios.kind) {
    case host::BiosKind::kStroke: machine->keyboard().Press(bios.stroke); break;
    case host::BiosKind::kBreak: machine->keyboard().Break(); break;
    case host::BiosKind::kNone: break;
  }
}

void TerminalHost::HandleEvents() {
  unsigned events = io_->TakeEvents();
  if ((events & TerminalIo::kStopAsked) != 0) {
    io_->Suspend();
    events |= TerminalIo::kContinued | io_->TakeEvents();
  }
  if ((events & (TerminalIo::kResized | TerminalIo::kContinued)) != 0) Relayout();
}

void TerminalHost::Refresh(Machine& machine, Nanos now) {
  if (!started_) Start(machine);
  Pump(&machine);
  HandleEvents();
  if (workStart_ != 0) delay_.Measured(workStart_, io_->Now());
  workStart_ = 0;
  Nanos due = 0;
  for (;;) {
    if (Ending()) return;
    if (paused_) WaitWhilePaused(machine, now);
    if (Ending()) return;
    due = pacer_.Schedule(now, io_->Now());
    SleepUntil(machine, due);
    if (!paused_) break;
  }
  if (Ending()) return;
  if (pacer_.TakeFrame(due, io_->Now())) {
    ShowPicture(machine, now);
  } else {
    ++counts_.held;
  }
  HandBack(machine);
}

void TerminalHost::SleepUntil(Machine& machine, Nanos until) {
  for (;;) {
    Flush();
    if (Ending() || paused_) return;
    const Nanos wall = io_->Now();
    if (wall >= until) return;
    io_->Wait(std::min({until, decoder_.Deadline(), wall + kMaxWait}), !pending_.empty());
    Pump(&machine);
    HandleEvents();
  }
}

void TerminalHost::WaitWhilePaused(Machine& machine, Nanos now) {
  workStart_ = 0;  // a pause is not work
  while (paused_ && !Ending()) {
    Flush();
    io_->Wait(std::min(decoder_.Deadline(), io_->Now() + kMaxWait), !pending_.empty());
    Pump(&machine);
    HandleEvents();
    if (!paused_) break;
    ShowPicture(machine, now);  // a resize or a continue draws it again
  }
  pacer_.Restart(now, io_->Now());
}

void TerminalHost::HandBack(Machine& machine) {
  const Nanos shown = io_->Now();
  Nanos wake = shown;
  if (config_.frameDelay && !paused_ && !Ending()) {
    // The keys that arrive until then are seen by the next refresh's work.
    wake = std::max(shown, delay_.WakeAt(pacer_.WallAt(Machine::RefreshTime(machine.refreshCount()))));
    SleepUntil(machine, wake);
  }
  workStart_ = std::min(io_->Now(), wake);
}

void TerminalHost::ShowPicture(Machine& machine, Nanos now) {
  Flush();
  const Nanos wall = io_->Now();
  if (!pending_.empty() || !gate_.MaySend(wall)) {
    // The terminal has not taken the last picture yet: this one is left
    // out, and the next one sent shows what changed meanwhile.
    ++counts_.held;
    return;
  }
  const auto began = std::chrono::steady_clock::now();
  if (!picture_.Make(machine, grid_)) return;
  frame_.clear();
  if (synchronized_) frame_ += kSyncBegin;
  const std::size_t start = frame_.size();
  encoder_.Encode(grid_, picture_.colours(), frame_);
  const Nanos took =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began).count();
  ++counts_.made;
  counts_.makeSum += took;
  counts_.makeMax = std::max(counts_.makeMax, took);
  if (frame_.size() == start) return;
  if (synchronized_) frame_ += kSyncEnd;
  const bool ask = gate_.Asking();
  if (ask) frame_ += kStatusRequest;
  gate_.Sent(wall, now, frame_.size(), ask);
  ++counts_.pictures;
  counts_.bytes += frame_.size();
  pending_ = frame_;
  Flush();
  // A terminal that does not answer is written to as fast as it reads.
  while (gate_.blocking() && !pending_.empty() && !Ending()) {
    io_->Wait(io_->Now() + kMaxWait, true);
    Flush();
    Pump(&machine);
    HandleEvents();
  }
}

}  // namespace spindrel::terminal
