#include "host/sdl/key_map.h"

#include <array>
#include <optional>

#include "core/keys.h"

namespace spindrel::sdl {
namespace {

using Stroke = std::optional<KeyStroke>;

constexpr Stroke Ch(std::uint8_t ch, std::uint8_t scan) { return KeyStroke{ch, scan}; }
constexpr Stroke Ext(std::uint8_t scan) { return KeyStroke{0, scan}; }
constexpr Stroke kNoKey = std::nullopt;

// A key of the main block: what it gives alone, with Shift, Ctrl and Alt.
struct MainKey {
  SDL_Scancode key;
  Stroke normal, shift, ctrl, alt;
};

constexpr std::array<MainKey, 22> kMainKeys{{
    {SDL_SCANCODE_ESCAPE, Ch(27, 1), Ch(27, 1), Ch(27, 1), Ext(1)},
    {SDL_SCANCODE_MINUS, Ch('-', 12), Ch('_', 12), Ch(31, 12), Ext(130)},
    {SDL_SCANCODE_EQUALS, Ch('=', 13), Ch('+', 13), kNoKey, Ext(131)},
    {SDL_SCANCODE_BACKSPACE, Ch(8, 14), Ch(8, 14), Ch(127, 14), Ext(14)},
    {SDL_SCANCODE_TAB, Ch(9, 15), Ext(15), Ext(148), Ext(165)},
    {SDL_SCANCODE_LEFTBRACKET, Ch('[', 26), Ch('{', 26), Ch(27, 26), Ext(26)},
    {SDL_SCANCODE_RIGHTBRACKET, Ch(']', 27), Ch('}', 27), Ch(29, 27), Ext(27)},
    {SDL_SCANCODE_RETURN, Ch(13, 28), Ch(13, 28), Ch(10, 28), kNoKey},
    {SDL_SCANCODE_SEMICOLON, Ch(';', 39), Ch(':', 39), kNoKey, Ext(39)},
    {SDL_SCANCODE_APOSTROPHE, Ch('\'', 40), Ch('"', 40), kNoKey, Ext(40)},
    {SDL_SCANCODE_GRAVE, Ch('`', 41), Ch('~', 41), kNoKey, Ext(41)},
    {SDL_SCANCODE_BACKSLASH, Ch('\\', 43), Ch('|', 43), Ch(28, 43), Ext(43)},
    {SDL_SCANCODE_NONUSBACKSLASH, Ch('\\', 86), Ch('|', 86), kNoKey, kNoKey},
    {SDL_SCANCODE_COMMA, Ch(',', 51), Ch('<', 51), kNoKey, Ext(51)},
    {SDL_SCANCODE_PERIOD, Ch('.', 52), Ch('>', 52), kNoKey, Ext(52)},
    {SDL_SCANCODE_SLASH, Ch('/', 53), Ch('?', 53), kNoKey, Ext(53)},
    {SDL_SCANCODE_SPACE, Ch(' ', 57), Ch(' ', 57), Ch(' ', 57), Ch(' ', 57)},
    {SDL_SCANCODE_KP_DIVIDE, Ch('/', 53), Ch('/', 53), kNoKey, kNoKey},
    {SDL_SCANCODE_KP_MULTIPLY, Ch('*', 55), Ch('*', 55), kNoKey, kNoKey},
    {SDL_SCANCODE_KP_MINUS, Ch('-', 74), Ch('-', 74), kNoKey, kNoKey},
    {SDL_SCANCODE_KP_PLUS, Ch('+', 78), Ch('+', 78), kNoKey, kNoKey},
    {SDL_SCANCODE_KP_ENTER, Ch(13, 28), Ch(13, 28), Ch(10, 28), kNoKey},
}};

// The shifted digits of the top row, 1..9 then 0.
constexpr std::array<char, 10> kShiftedDigits{'!', '@', '#', '$', '%', '^', '&', '*', '(', ')'};

// The editing and cursor keys: scan code, and the codes with Ctrl and Alt.
struct CursorKey {
  SDL_Scancode key;
  SDL_Scancode keypad;
  char keypadChar;
  std::uint8_t scan, ctrl, alt;
};

constexpr std::array<CursorKey, 10> kCursorKeys{{
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, '7', 71, 119, 151},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, '8', 72, 141, 152},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, '9', 73, 132, 153},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, '4', 75, 115, 155},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, '6', 77, 116, 157},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, '1', 79, 117, 159},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, '2', 80, 145, 160},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, '3', 81, 118, 161},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, '0', 82, 146, 162},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, '.', 83, 147, 163},
}};

KeyAction Press(const Stroke& s) {
  if (!s) return {};
  return {KeyActionKind::kStroke, *s};
}

}  // namespace

bool IsModifierKey(SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_MODE: return true;
    default: return false;
  }
}

KeyAction TranslateKey(SDL_Scancode key, Uint16 mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;

  // The window's own keys.
  if (key == SDL_SCANCODE_F11) return {KeyActionKind::kFullscreen, {}};
  if (key == SDL_SCANCODE_F12) return {shift ? KeyActionKind::kRecord : KeyActionKind::kScreenshot, {}};
  if (alt && (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER)) return {KeyActionKind::kFullscreen, {}};
  if (key == SDL_SCANCODE_PAUSE) return {ctrl ? KeyActionKind::kBreak : KeyActionKind::kPause, {}};

  // Letters: Alt before Ctrl before Shift, as the BIOS has it; Caps Lock
  // turns the case of letters only.
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) {
    const int i = key - SDL_SCANCODE_A;
    const std::uint8_t scan = LetterScanCode(static_cast<char>('A' + i));
    if (alt) return Press(Ext(scan));
    if (ctrl) return Press(Ch(static_cast<std::uint8_t>(i + 1), scan));
    const bool upper = shift != ((mod & KMOD_CAPS) != 0);
    return Press(Ch(static_cast<std::uint8_t>((upper ? 'A' : 'a') + i), scan));
  }

  // The top row of digits, 1..9 then 0 (scan codes 2..11).
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) {
    const int i = key - SDL_SCANCODE_1;
    const char digit = i == 9 ? '0' : static_cast<char>('1' + i);
    const std::uint8_t scan = static_cast<std::uint8_t>(2 + i);
    if (alt) return Press(Ext(AltScanCode(digit)));
    if (ctrl) {
      if (digit == '2') return Press(Ext(3));
      if (digit == '6') return Press(Ch(30, 7));
      return {};
    }
    return Press(Ch(static_cast<std::uint8_t>(shift ? kShiftedDigits[i] : digit), scan));
  }

  // F1..F10: 59..68, with Shift 84..93, Ctrl 94..103, Alt 104..113.
  if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) {
    const int i = key - SDL_SCANCODE_F1;
    const int base = alt ? 104 : ctrl ? 94 : shift ? 84 : 59;
    return Press(Ext(static_cast<std::uint8_t>(base + i)));
  }

  for (const CursorKey& k : kCursorKeys) {
    if (key == k.key) {
      if (alt) return Press(Ext(k.alt));
      return Press(Ext(ctrl ? k.ctrl : k.scan));
    }
    if (key == k.keypad) {
      // The keypad types digits while Num Lock is on (Shift reverses it).
      if (alt) return {};
      if (ctrl) return Press(Ext(k.ctrl));
      const bool digits = shift != ((mod & KMOD_NUM) != 0);
      if (digits) return Press(Ch(static_cast<std::uint8_t>(k.keypadChar), k.scan));
      return Press(Ext(k.scan));
    }
  }
  if (key == SDL_SCANCODE_KP_5) {
    const bool digits = shift != ((mod & KMOD_NUM) != 0);
    if (digits && !ctrl && !alt) return Press(Ch('5', 76));
    return {};
  }

  for (const MainKey& k : kMainKeys) {
    if (key == k.key) return Press(alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.normal);
  }
  return {};
}

}  // namespace spindrel::sdl
