#include "app/terminal.h"

#include <cstdlib>

#include "host/terminal/terminal_host.h"
#include "host/terminal/tty_terminal.h"

namespace spindrel::app {

std::unique_ptr<HostPort> MakeTerminalHost(const Options& options, std::string& error) {
  terminal::TerminalConfig config;
  terminal::ColourMode chosen;
  if (!options.colors.empty() && terminal::ColourModeFromName(options.colors, chosen)) config.colours = chosen;
  config.environmentColours = terminal::ColoursFromEnvironment(std::getenv("COLORTERM"), std::getenv("TERM"));
  // A machine that follows the wall clock computes all the time: nothing to
  // gain from handing it back late.
  config.frameDelay = !options.speedMax;
  std::unique_ptr<terminal::TtyTerminal> tty = terminal::TtyTerminal::Open(error);
  if (!tty) return nullptr;
  return std::make_unique<terminal::TerminalHost>(std::move(tty), config);
}

}  // namespace spindrel::app
