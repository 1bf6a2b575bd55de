// The page's keys: each KeyboardEvent.code stands for a position of the PC
// keyboard (host/pc_keyboard.h), whatever the visitor's layout, and gives the
// codes the BIOS gives for it, as in the window. Keys that mean nothing to
// the PC (F11, F12, modifiers alone) stay with the browser.
#pragma once

#include <span>
#include <string_view>

#include "core/keyboard.h"
#include "host/pc_keyboard.h"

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

// Modifier state of a key event, as bits: the keyboard's.
using host::kModAlt;
using host::kModCapsLock;
using host::kModCtrl;
using host::kModNumLock;
using host::kModShift;

// What pressing the key at `code` (a KeyboardEvent.code such as "KeyA",
// "Digit1", "ArrowUp", "Numpad7") with the modifiers `mods` does.
KeyAction TranslateKey(std::string_view code, unsigned mods);

// The position a code stands for (PcKey::kNone for codes the PC had not).
host::PcKey PcKeyOf(std::string_view code);
// Every code the page knows, with its position.
std::span<const host::KeyPosition<std::string_view>> KeyPositions();

}  // namespace spindrel::web
