/*
 * Takes at most one waiting key; a quit key ends the program with 0.
 */
#include "core/quit.h"

#include "core/keys.h"
#include "core/platform.h"

namespace spindrel {

void CheckQuit() {
  if (!Pc().KeyPressedForQuitCheck()) return;
  const std::uint8_t c = ReadKey();
  if (c == kCtrlQ || c == kCtrlX || c == kEsc) EndProgram(0);
  // A 0 marks a key without a character; its scan code is read next.
  if (c == 0) {
    const std::uint8_t s = ReadKey();
    if (s == kScanAltQ || s == kScanAltX || s == kScanF10) EndProgram(0);
  }
}

}  // namespace spindrel
