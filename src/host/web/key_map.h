// Keys of the page as the PC BIOS reports them, taken by physical position
// (KeyboardEvent.code) as on a US PC keyboard, whatever the visitor's layout,
// with the same codes as the window gives: a character code with its scan
// code, or 0 and the scan code for keys without a character. Keys that mean
// nothing to the PC (F11, F12, modifiers alone) stay with the browser.
#pragma once

#include <string_view>

#include "core/keyboard.h"

namespace spindrel::web {

enum class KeyActionKind {
  kNone,        // not a PC key: the browser keeps it
  kStroke,      // a key for the BIOS buffer
  kBreak,       // Ctrl-Break (Ctrl+Pause)
  kFullscreen,  // Alt+Enter
};

struct KeyAction {
  KeyActionKind kind = KeyActionKind::kNone;
  KeyStroke stroke{0, 0};
};

// Modifier state of a key event, as bits.
enum KeyMods : unsigned {
  kModShift = 1,
  kModCtrl = 2,
  kModAlt = 4,
  kModCapsLock = 8,
  kModNumLock = 16,
};

// What pressing the key at `code` (a KeyboardEvent.code such as "KeyA",
// "Digit1", "ArrowUp", "Numpad7") with the modifiers `mods` does.
KeyAction TranslateKey(std::string_view code, unsigned mods);

}  // namespace spindrel::web
