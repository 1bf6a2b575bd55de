// The terminal host: shows the virtual PC's display in a text terminal
// (locally or over SSH) in half blocks or characters, feeds the terminal's
// keys to its keyboard, and holds its clock to the wall clock as the window
// does. Pictures go one write each, only the cells that changed, wrapped in
// synchronized output (DEC mode 2026) where the terminal has it, and never
// queue: at most two are on their way unanswered (AckGate).
//
// At its first refresh it asks the terminal, in one short burst ended by a
// primary device attributes request (whose answer comes last), whether it
// has synchronized output and, unless --colors chose, 24-bit colour; it
// waits for the answers at most kQueryWait, and answers that come later are
// still taken.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/host_port.h"
#include "host/pacing/frame_delay.h"
#include "host/pacing/frame_pacer.h"
#include "host/terminal/ack_gate.h"
#include "host/terminal/cell_encoder.h"
#include "host/terminal/cell_picture.h"
#include "host/terminal/colours.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/terminal_io.h"

namespace spindrel::terminal {

struct TerminalConfig {
  // --colors; nothing: what the environment says, raised to 24-bit colour
  // when the terminal shows it has it.
  std::optional<ColourMode> colours;
  ColourMode environmentColours = ColourMode::k16;
  // Hands the machine back to compute each refresh as late as is safe (as
  // the window does); off for a machine that follows the wall clock.
  bool frameDelay = true;
};

// What the host's pictures came to.
struct TerminalCounts {
  std::uint64_t pictures = 0;  // written
  std::uint64_t bytes = 0;     // written, pictures and requests
  std::uint64_t held = 0;      // refreshes whose picture waited for the terminal
  std::uint64_t answered = 0;  // pictures the terminal acknowledged
  Nanos lagSum = 0;            // how far behind the virtual clock each acknowledged picture was
  Nanos maxLag = 0;
  // The processor's time making and encoding pictures (steady clock), for
  // benchmarks.
  std::uint64_t made = 0;
  Nanos makeSum = 0;
  Nanos makeMax = 0;
};

class TerminalHost : public HostPort {
 public:
  // The longest wait for the answers to the first queries.
  static constexpr Nanos kQueryWait = 60 * kNanosPerMilli;
  // At the end, the longest wait for the answers still due, so that none
  // reaches the shell after the program.
  static constexpr Nanos kDrainWait = 300 * kNanosPerMilli;

  TerminalHost(std::unique_ptr<TerminalIo> io, const TerminalConfig& config);
  // Takes the last answers, then lets the terminal go (which puts it back).
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void Refresh(Machine& machine, Nanos now) override;
  bool RealTime() const override { return true; }
  Nanos WallNow() const override { return pacer_.VirtualAt(io_->Now()); }

  ColourMode colours() const { return picture_.colours(); }
  bool synchronized() const { return synchronized_; }
  bool paused() const { return paused_; }
  const TerminalCounts& counts() const { return counts_; }
  const AckGate& gate() const { return gate_; }
  TerminalIo& io() { return *io_; }

 private:
  void Start(Machine& machine);
  // Reads what the terminal sent: keys to the machine (none when null),
  // answers to the host.
  void Pump(Machine* machine);
  void Take(Machine* machine, const TermInput& input);
  void HandleEvents();
  void Relayout();
  void SleepUntil(Machine& machine, Nanos until);
  void WaitWhilePaused(Machine& machine, Nanos now);
  void HandBack(Machine& machine);
  void ShowPicture(Machine& machine, Nanos now);
  void Flush();
  bool Ending() const;

  std::unique_ptr<TerminalIo> io_;
  TerminalConfig config_;
  bool started_ = false;
  bool attributesSeen_ = false;
  bool synchronized_ = false;
  bool paused_ = false;
  bool gone_ = false;

  CellPicture picture_;
  CellGrid grid_;
  CellEncoder encoder_;
  KeyDecoder decoder_;
  AckGate gate_;
  std::string frame_;    // the picture being written
  std::string pending_;  // what the terminal has not taken yet
  std::string input_;
  std::vector<TermInput> inputs_;

  host::FramePacer pacer_;
  host::FrameDelay delay_;
  Nanos workStart_ = 0;
  TerminalCounts counts_;
};

}  // namespace spindrel::terminal
