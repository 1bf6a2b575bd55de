#include "host/web/key_map.h"

#include <array>
#include <optional>

#include "core/keys.h"

namespace spindrel::web {
namespace {

using Stroke = std::optional<KeyStroke>;

constexpr Stroke Ch(std::uint8_t ch, std::uint8_t scan) { return KeyStroke{ch, scan}; }
constexpr Stroke Ext(std::uint8_t scan) { return KeyStroke{0, scan}; }
constexpr Stroke kNoKey = std::nullopt;

// A key of the main block: what it gives alone, with Shift, Ctrl and Alt.
struct MainKey {
  std::string_view code;
  Stroke normal, shift, ctrl, alt;
};

constexpr std::array<MainKey, 22> kMainKeys{{
    {"Escape", Ch(27, 1), Ch(27, 1), Ch(27, 1), Ext(1)},
    {"Minus", Ch('-', 12), Ch('_', 12), Ch(31, 12), Ext(130)},
    {"Equal", Ch('=', 13), Ch('+', 13), kNoKey, Ext(131)},
    {"Backspace", Ch(8, 14), Ch(8, 14), Ch(127, 14), Ext(14)},
    {"Tab", Ch(9, 15), Ext(15), Ext(148), Ext(165)},
    {"BracketLeft", Ch('[', 26), Ch('{', 26), Ch(27, 26), Ext(26)},
    {"BracketRight", Ch(']', 27), Ch('}', 27), Ch(29, 27), Ext(27)},
    {"Enter", Ch(13, 28), Ch(13, 28), Ch(10, 28), kNoKey},
    {"Semicolon", Ch(';', 39), Ch(':', 39), kNoKey, Ext(39)},
    {"Quote", Ch('\'', 40), Ch('"', 40), kNoKey, Ext(40)},
    {"Backquote", Ch('`', 41), Ch('~', 41), kNoKey, Ext(41)},
    {"Backslash", Ch('\\', 43), Ch('|', 43), Ch(28, 43), Ext(43)},
    {"IntlBackslash", Ch('\\', 86), Ch('|', 86), kNoKey, kNoKey},
    {"Comma", Ch(',', 51), Ch('<', 51), kNoKey, Ext(51)},
    {"Period", Ch('.', 52), Ch('>', 52), kNoKey, Ext(52)},
    {"Slash", Ch('/', 53), Ch('?', 53), kNoKey, Ext(53)},
    {"Space", Ch(' ', 57), Ch(' ', 57), Ch(' ', 57), Ch(' ', 57)},
    {"NumpadDivide", Ch('/', 53), Ch('/', 53), kNoKey, kNoKey},
    {"NumpadMultiply", Ch('*', 55), Ch('*', 55), kNoKey, kNoKey},
    {"NumpadSubtract", Ch('-', 74), Ch('-', 74), kNoKey, kNoKey},
    {"NumpadAdd", Ch('+', 78), Ch('+', 78), kNoKey, kNoKey},
    {"NumpadEnter", Ch(13, 28), Ch(13, 28), Ch(10, 28), kNoKey},
}};

// The shifted digits of the top row, 1..9 then 0.
constexpr std::array<char, 10> kShiftedDigits{'!', '@', '#', '$', '%', '^', '&', '*', '(', ')'};

// The editing and cursor keys: scan code, and the codes with Ctrl and Alt.
struct CursorKey {
  std::string_view code;
  std::string_view keypad;
  char keypadChar;
  std::uint8_t scan, ctrl, alt;
};

constexpr std::array<CursorKey, 10> kCursorKeys{{
    {"Home", "Numpad7", '7', 71, 119, 151},
    {"ArrowUp", "Numpad8", '8', 72, 141, 152},
    {"PageUp", "Numpad9", '9', 73, 132, 153},
    {"ArrowLeft", "Numpad4", '4', 75, 115, 155},
    {"ArrowRight", "Numpad6", '6', 77, 116, 157},
    {"End", "Numpad1", '1', 79, 117, 159},
    {"ArrowDown", "Numpad2", '2', 80, 145, 160},
    {"PageDown", "Numpad3", '3', 81, 118, 161},
    {"Insert", "Numpad0", '0', 82, 146, 162},
    {"Delete", "NumpadDecimal", '.', 83, 147, 163},
}};

KeyAction Press(const Stroke& s) {
  if (!s) return {};
  return {KeyActionKind::kStroke, *s};
}

// "KeyA".."KeyZ" -> 0..25, "Digit1".."Digit9", "Digit0" -> 0..9, "F1".."F10"
// -> 0..9; -1 for anything else.
int LetterIndex(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return code[3] - 'A';
  return -1;
}

int DigitIndex(std::string_view code) {
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return code[5] == '0' ? 9 : code[5] - '1';
  }
  return -1;
}

int FunctionIndex(std::string_view code) {
  if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return -1;
  int n = 0;
  for (char c : code.substr(1)) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 10 ? n - 1 : -1;
}

}  // namespace

KeyAction TranslateKey(std::string_view code, unsigned mods) {
  const bool shift = (mods & kModShift) != 0;
  const bool ctrl = (mods & kModCtrl) != 0;
  const bool alt = (mods & kModAlt) != 0;

  if (alt && (code == "Enter" || code == "NumpadEnter")) return {KeyActionKind::kFullscreen, {}};
  if (code == "Pause") return ctrl ? KeyAction{KeyActionKind::kBreak, {}} : KeyAction{};

  // Letters: Alt before Ctrl before Shift, as the BIOS has it; Caps Lock
  // turns the case of letters only.
  if (const int i = LetterIndex(code); i >= 0) {
    const std::uint8_t scan = LetterScanCode(static_cast<char>('A' + i));
    if (alt) return Press(Ext(scan));
    if (ctrl) return Press(Ch(static_cast<std::uint8_t>(i + 1), scan));
    const bool upper = shift != ((mods & kModCapsLock) != 0);
    return Press(Ch(static_cast<std::uint8_t>((upper ? 'A' : 'a') + i), scan));
  }

  // The top row of digits, 1..9 then 0 (scan codes 2..11).
  if (const int i = DigitIndex(code); i >= 0) {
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
  if (const int i = FunctionIndex(code); i >= 0) {
    const int base = alt ? 104 : ctrl ? 94 : shift ? 84 : 59;
    return Press(Ext(static_cast<std::uint8_t>(base + i)));
  }

  for (const CursorKey& k : kCursorKeys) {
    if (code == k.code) {
      if (alt) return Press(Ext(k.alt));
      return Press(Ext(ctrl ? k.ctrl : k.scan));
    }
    if (code == k.keypad) {
      // The keypad types digits while Num Lock is on (Shift reverses it).
      if (alt) return {};
      if (ctrl) return Press(Ext(k.ctrl));
      const bool digits = shift != ((mods & kModNumLock) != 0);
      if (digits) return Press(Ch(static_cast<std::uint8_t>(k.keypadChar), k.scan));
      return Press(Ext(k.scan));
    }
  }
  if (code == "Numpad5") {
    const bool digits = shift != ((mods & kModNumLock) != 0);
    if (digits && !ctrl && !alt) return Press(Ch('5', 76));
    return {};
  }

  for (const MainKey& k : kMainKeys) {
    if (code == k.code) return Press(alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.normal);
  }
  return {};
}

}  // namespace spindrel::web
