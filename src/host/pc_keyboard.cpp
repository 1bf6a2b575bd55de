/*
 * Turns a key position and modifier bits into what the BIOS reports. BiosKeyFor tries the cases in
 * order: Pause, letters, top-row digits, F1..F10, F11 and F12, the cursor table, keypad 5, then
 * the main-block table. Anything else gives an empty BiosKey. Within each case Alt wins over Ctrl
 * and Ctrl over Shift. The tables hold optional strokes, so a mix the BIOS leaves undefined yields
 * kind kNone.
 */
#include "host/pc_keyboard.h"

#include <array>
#include <optional>

#include "core/keys.h"

namespace spindrel::host {
namespace {

using Stroke = std::optional<KeyStroke>;

// A key with a character: the character code, then the scan code.
constexpr Stroke Ch(std::uint8_t ch, std::uint8_t scan) { return KeyStroke{ch, scan}; }
// A key without a character: 0 as the character code, with the scan code carrying the meaning.
constexpr Stroke Ext(std::uint8_t scan) { return KeyStroke{0, scan}; }
// Marks a modifier mix that gives nothing; Press turns it into an empty BiosKey.
constexpr Stroke kNoKey = std::nullopt;

// A key of the main block: what it gives alone, with Shift, Ctrl and Alt.
struct MainKey {
  PcKey key;
  Stroke normal, shift, ctrl, alt;
};

// One row per key, in MainKey's column order. Keys that share a scan code share it here too:
// keypad Enter with Enter (28), keypad divide with slash (53).
constexpr std::array<MainKey, 22> kMainKeys{{
    {PcKey::kEscape, Ch(27, 1), Ch(27, 1), Ch(27, 1), Ext(1)},
    {PcKey::kMinus, Ch('-', 12), Ch('_', 12), Ch(31, 12), Ext(130)},
    {PcKey::kEquals, Ch('=', 13), Ch('+', 13), kNoKey, Ext(131)},
    {PcKey::kBackspace, Ch(8, 14), Ch(8, 14), Ch(127, 14), Ext(14)},
    {PcKey::kTab, Ch(9, 15), Ext(15), Ext(148), Ext(165)},
    {PcKey::kLeftBracket, Ch('[', 26), Ch('{', 26), Ch(27, 26), Ext(26)},
    {PcKey::kRightBracket, Ch(']', 27), Ch('}', 27), Ch(29, 27), Ext(27)},
    {PcKey::kEnter, Ch(13, 28), Ch(13, 28), Ch(10, 28), kNoKey},
    {PcKey::kSemicolon, Ch(';', 39), Ch(':', 39), kNoKey, Ext(39)},
    {PcKey::kApostrophe, Ch('\'', 40), Ch('"', 40), kNoKey, Ext(40)},
    {PcKey::kGrave, Ch('`', 41), Ch('~', 41), kNoKey, Ext(41)},
    {PcKey::kBackslash, Ch('\\', 43), Ch('|', 43), Ch(28, 43), Ext(43)},
    {PcKey::kNonUsBackslash, Ch('\\', 86), Ch('|', 86), kNoKey, kNoKey},
    {PcKey::kComma, Ch(',', 51), Ch('<', 51), kNoKey, Ext(51)},
    {PcKey::kPeriod, Ch('.', 52), Ch('>', 52), kNoKey, Ext(52)},
    {PcKey::kSlash, Ch('/', 53), Ch('?', 53), kNoKey, Ext(53)},
    {PcKey::kSpace, Ch(' ', 57), Ch(' ', 57), Ch(' ', 57), Ch(' ', 57)},
    {PcKey::kKeypadDivide, Ch('/', 53), Ch('/', 53), kNoKey, kNoKey},
    {PcKey::kKeypadMultiply, Ch('*', 55), Ch('*', 55), kNoKey, kNoKey},
    {PcKey::kKeypadMinus, Ch('-', 74), Ch('-', 74), kNoKey, kNoKey},
    {PcKey::kKeypadPlus, Ch('+', 78), Ch('+', 78), kNoKey, kNoKey},
    {PcKey::kKeypadEnter, Ch(13, 28), Ch(13, 28), Ch(10, 28), kNoKey},
}};

// The shifted digits of the top row, 1..9 then 0.
constexpr std::array<char, 10> kShiftedDigits{'!', '@', '#', '$', '%', '^', '&', '*', '(', ')'};

// The editing and cursor keys and their places on the keypad: scan code,
// and the codes with Ctrl and Alt.
struct CursorKey {
  PcKey key;
  PcKey keypad;
  // The digit typed when the keypad position is in digit mode.
  char keypadChar;
  // scan serves both the cursor key and its keypad twin; ctrl and alt are extended codes.
  std::uint8_t scan, ctrl, alt;
};

// BiosKeyFor matches each row on both its key and keypad columns, so a keypad position and its
// cursor key share scan and Ctrl codes.
constexpr std::array<CursorKey, 10> kCursorKeys{{
    {PcKey::kHome, PcKey::kKeypad7, '7', 71, 119, 151},
    {PcKey::kUp, PcKey::kKeypad8, '8', 72, 141, 152},
    {PcKey::kPageUp, PcKey::kKeypad9, '9', 73, 132, 153},
    {PcKey::kLeft, PcKey::kKeypad4, '4', 75, 115, 155},
    {PcKey::kRight, PcKey::kKeypad6, '6', 77, 116, 157},
    {PcKey::kEnd, PcKey::kKeypad1, '1', 79, 117, 159},
    {PcKey::kDown, PcKey::kKeypad2, '2', 80, 145, 160},
    {PcKey::kPageDown, PcKey::kKeypad3, '3', 81, 118, 161},
    {PcKey::kInsert, PcKey::kKeypad0, '0', 82, 146, 162},
    {PcKey::kDelete, PcKey::kKeypadPeriod, '.', 83, 147, 163},
}};

// An empty optional gives a default BiosKey, whose kind is kNone.
BiosKey Press(const Stroke& s) {
  if (!s) return {};
  return {BiosKind::kStroke, *s};
}

// Relies on the enum's runs being contiguous, as kA..kZ, kDigit1..kDigit0 and kF1..kF10 are.
bool InRun(PcKey key, PcKey first, PcKey last) {
  return static_cast<int>(key) >= static_cast<int>(first) && static_cast<int>(key) <= static_cast<int>(last);
}

int OffsetIn(PcKey key, PcKey first) { return static_cast<int>(key) - static_cast<int>(first); }

}  // namespace

bool IsModifier(PcKey key) {
  switch (key) {
    case PcKey::kLeftShift:
    case PcKey::kRightShift:
    case PcKey::kLeftCtrl:
    case PcKey::kRightCtrl:
    case PcKey::kLeftAlt:
    case PcKey::kRightAlt:
    case PcKey::kCapsLock:
    case PcKey::kNumLock:
    case PcKey::kScrollLock: return true;
    default: return false;
  }
}

BiosKey BiosKeyFor(PcKey key, unsigned mods) {
  const bool shift = (mods & kModShift) != 0;
  const bool ctrl = (mods & kModCtrl) != 0;
  const bool alt = (mods & kModAlt) != 0;

  // Only Ctrl+Pause means anything here, as a Break; Pause alone falls through to an empty result.
  if (key == PcKey::kPause) return ctrl ? BiosKey{BiosKind::kBreak, {}} : BiosKey{};

  // Letters: Alt before Ctrl before Shift, as the BIOS has it; Caps Lock
  // turns the case of letters only.
  if (InRun(key, PcKey::kA, PcKey::kZ)) {
    const int i = OffsetIn(key, PcKey::kA);
    const std::uint8_t scan = LetterScanCode(static_cast<char>('A' + i));
    if (alt) return Press(Ext(scan));
    // Ctrl gives the letter's place in the alphabet: Ctrl+C has offset 2, so it gives 3.
    if (ctrl) return Press(Ch(static_cast<std::uint8_t>(i + 1), scan));
    // Shift and Caps Lock cancel each other: with both on, the inequality is false and the letter
    // stays lower case.
    const bool upper = shift != ((mods & kModCapsLock) != 0);
    return Press(Ch(static_cast<std::uint8_t>((upper ? 'A' : 'a') + i), scan));
  }

  // The top row of digits, 1..9 then 0 (scan codes 2..11).
  if (InRun(key, PcKey::kDigit1, PcKey::kDigit0)) {
    const int i = OffsetIn(key, PcKey::kDigit1);
    // Offset 9 is the 0 key, last in the run; '1' + 9 would give ':' instead.
    const char digit = i == 9 ? '0' : static_cast<char>('1' + i);
    // Scan codes follow the same order: kDigit0, at offset 9, gets 11.
    const std::uint8_t scan = static_cast<std::uint8_t>(2 + i);
    if (alt) return Press(Ext(AltScanCode(digit)));
    if (ctrl) {
      // Ctrl+2 gives character 0 with scan 3, and Ctrl+6 gives 30 with scan 7; every other
      // Ctrl+digit gives nothing.
      if (digit == '2') return Press(Ext(3));
      if (digit == '6') return Press(Ch(30, 7));
      return {};
    }
    // kShiftedDigits uses the same offset, so kDigit3 (offset 2) shifts to '#'.
    return Press(Ch(static_cast<std::uint8_t>(shift ? kShiftedDigits[i] : digit), scan));
  }

  // F1..F10: 59..68, with Shift 84..93, Ctrl 94..103, Alt 104..113.
  if (InRun(key, PcKey::kF1, PcKey::kF10)) {
    const int i = OffsetIn(key, PcKey::kF1);
    // With Ctrl, F5 is 94 + 4 = 98.
    const int base = alt ? 104 : ctrl ? 94 : shift ? 84 : 59;
    return Press(Ext(static_cast<std::uint8_t>(base + i)));
  }
  // F11, F12: 133, 134, with Shift 135, 136, Ctrl 137, 138, Alt 139, 140.
  if (key == PcKey::kF11 || key == PcKey::kF12) {
    const int i = OffsetIn(key, PcKey::kF11);
    // With Shift, F12 is 135 + 1 = 136.
    const int base = alt ? 139 : ctrl ? 137 : shift ? 135 : 133;
    return Press(Ext(static_cast<std::uint8_t>(base + i)));
  }

  for (const CursorKey& k : kCursorKeys) {
    if (key == k.key) {
      if (alt) return Press(Ext(k.alt));
      // Cursor keys ignore Shift and the lock keys: Home is 71 with or without them.
      return Press(Ext(ctrl ? k.ctrl : k.scan));
    }
    if (key == k.keypad) {
      // The keypad types digits while Num Lock is on (Shift reverses it).
      if (alt) return {};
      if (ctrl) return Press(Ext(k.ctrl));
      // Num Lock without Shift, or Shift without Num Lock, types the digit: Keypad7 then gives '7'
      // with scan 71. Otherwise the position acts as its cursor key.
      const bool digits = shift != ((mods & kModNumLock) != 0);
      if (digits) return Press(Ch(static_cast<std::uint8_t>(k.keypadChar), k.scan));
      return Press(Ext(k.scan));
    }
  }
  // Keypad 5 has no cursor twin. It types '5' with scan 76 only in digit mode and without Ctrl or
  // Alt; otherwise it gives nothing.
  if (key == PcKey::kKeypad5) {
    const bool digits = shift != ((mods & kModNumLock) != 0);
    if (digits && !ctrl && !alt) return Press(Ch('5', 76));
    return {};
  }

  for (const MainKey& k : kMainKeys) {
    // An empty cell for the chosen modifier gives kNone, as Ctrl+= does.
    if (key == k.key) return Press(alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.normal);
  }
  // Print Screen, the modifiers and kNone all end here with nothing.
  return {};
}

}  // namespace spindrel::host
