// Keys of the window's keyboard as the PC BIOS reports them. Keys are taken by
// physical position, as on a US PC keyboard, whatever the desktop's layout:
// a character code with its scan code, or 0 and the scan code for keys
// without a character. A few keys belong to the window and never reach the
// demo.
#pragma once

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>

#include "core/keyboard.h"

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

}  // namespace spindrel::sdl
