// What the terminal host needs of a terminal: writing without waiting,
// reading what was typed, waiting for either, its size, the events from
// outside (a resize, a stop and a continue) and a clock. The real one is
// TtyTerminal (the process's own terminal); tests drive the host through
// one of their own, on a virtual clock.
#pragma once

#include <string>
#include <string_view>

#include "core/clock.h"

namespace spindrel::terminal {

// The modes the program plays in: the alternate screen, the cursor hidden,
// autowrap off, colours reset, the screen cleared.
inline constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
// And back: CAN first (ends a sequence a crash may have cut short), the
// colours reset, synchronized output ended, autowrap and the cursor back, the
// screen as it was.
inline constexpr std::string_view kLeaveScreen = "\x18\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[?1049l";

class TerminalIo {
 public:
  enum Event : unsigned {
    kResized = 1,    // the terminal has another size
    kContinued = 2,  // the process was stopped and goes on: the screen is to be drawn again
    kStopAsked = 4,  // the user asked to stop the process (Ctrl-Z)
  };

  virtual ~TerminalIo() = default;

  // The wall clock (monotonic), in nanoseconds.
  virtual Nanos Now() const = 0;
  // Writes what the terminal takes of `bytes` now: the count written (0 when
  // it takes nothing now), or -1 when the terminal is gone.
  virtual long Write(std::string_view bytes) = 0;
  // Appends the bytes typed; false when the terminal is gone.
  virtual bool Read(std::string& into) = 0;
  // Waits until input comes, output can be written (when `forWrite`), an
  // event comes, or the wall clock reaches `until`.
  virtual void Wait(Nanos until, bool forWrite) = 0;
  // The size in cells.
  virtual void Size(int& cols, int& rows) = 0;
  // The events since the last call (Event bits).
  virtual unsigned TakeEvents() = 0;
  // Puts the terminal back as it was, stops the process until it is
  // continued, then takes the terminal again.
  virtual void Suspend() = 0;
};

}  // namespace spindrel::terminal
