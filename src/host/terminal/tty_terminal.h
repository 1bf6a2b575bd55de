// The process's own terminal (standard input and output) for the terminal
// host: raw mode (Ctrl-C, Ctrl-Z and Ctrl-\ still signal), the alternate
// screen, the cursor hidden and autowrap off while the program plays, and all
// of it put back at every end: when it closes, before the process stops
// (Ctrl-Z) and after it goes on (taken again), and on a crash (a handler for
// the fatal signals puts the terminal back, then lets the signal end the
// process). What the program prints on standard output, and on standard
// error where that is the terminal too, is held while it plays and written
// after the terminal is put back. SIGHUP ends the program like SIGINT and
// SIGTERM (exit 129).
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "host/terminal/terminal_io.h"

namespace spindrel::terminal {

class TtyTerminal : public TerminalIo {
 public:
  // Takes the terminal; nullptr with a reason when standard input or output
  // is not a terminal, or TERM is unset or "dumb". Nothing is written then.
  static std::unique_ptr<TtyTerminal> Open(std::string& error);
  // Puts the terminal back, then writes what was held.
  ~TtyTerminal() override;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  Nanos Now() const override;
  long Write(std::string_view bytes) override;
  bool Read(std::string& into) override;
  void Wait(Nanos until, bool forWrite) override;
  void Size(int& cols, int& rows) override;
  unsigned TakeEvents() override;
  void Suspend() override;

 private:
  TtyTerminal() = default;
  bool Take(std::string& error);
  void EnterRaw();
  void Leave();

  int in_ = 0;         // standard input: keys, and the terminal's modes
  int out_ = -1;       // the terminal, for pictures (without waiting where it can)
  int wakeRead_ = -1;  // the signal handlers' wake-up
  bool hungUp_ = false;
};

}  // namespace spindrel::terminal
