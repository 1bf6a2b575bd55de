// The PC keyboard every host types on: the keys of a US PC keyboard by
// position, and what the PC BIOS makes of each, alone or with Shift, Ctrl,
// Alt, Caps Lock and Num Lock: a character code with the key's scan code, or
// 0 and a scan code for keys without a character. A host only says which
// position its own key event stands for (an SDL scancode, a browser's
// KeyboardEvent.code, a terminal's byte sequence) and which modifiers were
// down; the codes come from here, the same for every host.
#pragma once

#include <cstdint>
#include <span>

#include "core/keyboard.h"

namespace spindrel::host {

// The positions. Letters, the top row's digits and F1..F12 are runs in
// order, so that a host can step through them.
enum class PcKey : std::uint8_t {
  kNone,
  // clang-format off
  kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, kK, kL, kM,
  kN, kO, kP, kQ, kR, kS, kT, kU, kV, kW, kX, kY, kZ,
  kDigit1, kDigit2, kDigit3, kDigit4, kDigit5, kDigit6, kDigit7, kDigit8, kDigit9, kDigit0,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  // clang-format on
  kEscape,
  kMinus,
  kEquals,
  kBackspace,
  kTab,
  kLeftBracket,
  kRightBracket,
  kEnter,
  kSemicolon,
  kApostrophe,
  kGrave,
  kBackslash,
  kNonUsBackslash,  // the extra key beside the left Shift on international keyboards
  kComma,
  kPeriod,
  kSlash,
  kSpace,
  kHome,
  kUp,
  kPageUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPageDown,
  kInsert,
  kDelete,
  // clang-format off
  kKeypad0, kKeypad1, kKeypad2, kKeypad3, kKeypad4, kKeypad5, kKeypad6, kKeypad7, kKeypad8, kKeypad9,
  // clang-format on
  kKeypadPeriod,
  kKeypadDivide,
  kKeypadMultiply,
  kKeypadMinus,
  kKeypadPlus,
  kKeypadEnter,
  kPause,
  kPrintScreen,
  kScrollLock,
  kNumLock,
  kCapsLock,
  kLeftShift,
  kRightShift,
  kLeftCtrl,
  kRightCtrl,
  kLeftAlt,
  kRightAlt,
  kLast = kRightAlt,
};

inline constexpr int kPcKeyCount = static_cast<int>(PcKey::kLast);  // positions, kNone left out

// The position `offset` places after `first` in one of the runs above.
constexpr PcKey PcKeyAfter(PcKey first, int offset) { return static_cast<PcKey>(static_cast<int>(first) + offset); }

// Modifier state of a key press, as bits.
enum PcMods : unsigned {
  kModShift = 1,
  kModCtrl = 2,
  kModAlt = 4,
  kModCapsLock = 8,
  kModNumLock = 16,
};

enum class BiosKind {
  kNone,    // the BIOS gives nothing (a modifier alone, an undefined mix)
  kStroke,  // a key for the BIOS buffer
  kBreak,   // Ctrl-Break (Ctrl+Pause)
};

struct BiosKey {
  BiosKind kind = BiosKind::kNone;
  KeyStroke stroke{0, 0};
};

// What the BIOS makes of pressing `key` with `mods` (PcMods bits). Pause
// alone gives nothing here: a host decides what it does.
BiosKey BiosKeyFor(PcKey key, unsigned mods);

// Shift, Ctrl, Alt and the lock keys, which give nothing on their own.
bool IsModifier(PcKey key);

// A host's table of its own key identifiers and the positions they stand
// for; tests hold each host's table to the keyboard (every position
// reachable, no identifier twice).
template <typename Id>
struct KeyPosition {
  Id id;
  PcKey key;
};

}  // namespace spindrel::host
