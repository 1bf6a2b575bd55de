// PC BIOS key codes: character codes, and the scan codes that follow a 0 for
// keys without a character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/keyboard.h"

namespace spindrel {

inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kCtrlQ = 17;
inline constexpr std::uint8_t kCtrlX = 24;
inline constexpr std::uint8_t kEsc = 27;

inline constexpr std::uint8_t kScanAltQ = 16;
inline constexpr std::uint8_t kScanAltX = 45;
inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanF10 = 68;
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kScanIns = 82;
inline constexpr std::uint8_t kScanDel = 83;

// The scan code of a letter key (A..Z, either case) or a digit key (0..9) on
// the PC keyboard; 0 for anything else.
std::uint8_t LetterScanCode(char c);
// The scan code that Alt with a letter or digit gives (Alt-1..Alt-0 are
// 120..129); 0 for anything else.
std::uint8_t AltScanCode(char c);

// A key by its name as key scripts write it: Esc Enter Space Tab Backspace
// Up Down Left Right Home End PgUp PgDn Ins Del F1..F12 Ctrl-A..Ctrl-Z
// Alt-A..Alt-Z Alt-0..Alt-9, a single printable character, or Code-C-S for
// any code the keyboard gives (character code C, scan code S, in decimal:
// Code-0-84 is Shift-F1). Ctrl-Break is not a key stroke and is not found
// here.
std::optional<KeyStroke> KeyByName(std::string_view name);

// The name a key script gives `key`: one KeyByName reads back as exactly
// this key (both codes), its plainest when there are several; Code-C-S when
// no other name gives both codes, and for the characters a script line
// cannot hold as they are (", #).
std::string KeyName(KeyStroke key);

}  // namespace spindrel
