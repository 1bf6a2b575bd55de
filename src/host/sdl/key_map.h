// The window's keys: each SDL scancode stands for a position of the PC
// keyboard (host/pc_keyboard.h), whatever the desktop's layout, and gives the
// codes the BIOS gives for it. A few keys belong to the window and never
// reach the demo.
#pragma once

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>

#include <span>

#include "core/keyboard.h"
#include "host/pc_keyboard.h"

namespace spindrel::sdl {

enum class KeyActionKind {
  kNone,        // no PC key (a modifier alone, an unknown key)
  kStroke,      // a key for the BIOS buffer
  kBreak,       // Ctrl-Break
  kFullscreen,  // Alt+Enter, F11
  kScreenshot,  // F12
  kRecord,      // Shift+F12: start or stop a recording
  kPause,       // Pause
};

struct KeyAction {
  KeyActionKind kind = KeyActionKind::kNone;
  KeyStroke stroke{0, 0};
};

// What pressing `key` with the modifier state `mod` does.
KeyAction TranslateKey(SDL_Scancode key, Uint16 mod);

// True for Shift, Ctrl, Alt, the lock keys and the like, which do nothing on
// their own.
bool IsModifierKey(SDL_Scancode key);

// The position a scancode stands for (PcKey::kNone for keys the PC had not).
host::PcKey PcKeyOf(SDL_Scancode key);
// Every scancode the window knows, with its position.
std::span<const host::KeyPosition<SDL_Scancode>> KeyPositions();

}  // namespace spindrel::sdl
