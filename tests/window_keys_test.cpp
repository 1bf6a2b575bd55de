// The window's keys as the demo sees them: BIOS character and scan codes by
// physical key position, and the keys the window keeps for itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sdl/key_map.h"

namespace spindrel::sdl {
namespace {

// One expectation for TranslateKey: a physical key given as an SDL scancode, its modifier mask,
// the kind of action expected and, for strokes only, the BIOS character and scan code. A character
// of 0 marks a key whose meaning lies in the scan code alone, as F1 gives 0 and 59.
struct KeyCase {
  const char* name;
  SDL_Scancode key;
  Uint16 mod;
  KeyActionKind kind;
  std::uint8_t ch;
  std::uint8_t scan;
};

// A short alias that keeps the table readable. The test loop also compares against it to decide
// whether the character and scan code are checked.
constexpr auto kStroke = KeyActionKind::kStroke;

// Each case is translated on its own, so the order only groups related keys. Shifted function keys
// move by fixed steps: Shift-F1 is F1's 59 plus 25, giving 84; Ctrl-F1 is 59 plus 35, giving 94;
// Alt-F10 is F10's 68 plus 45, giving 113. Caps Lock and Shift cancel each other for letters, Alt
// wins over Ctrl, and Num Lock with Shift turns keypad 8 back into Up.
const std::vector<KeyCase> kCases = {
    // The quit keys.
    {"Esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, kStroke, 27, 1},
    {"Ctrl-Q", SDL_SCANCODE_Q, KMOD_LCTRL, kStroke, 17, 16},
    {"Ctrl-X", SDL_SCANCODE_X, KMOD_RCTRL, kStroke, 24, 45},
    {"Alt-Q", SDL_SCANCODE_Q, KMOD_LALT, kStroke, 0, 16},
    {"Alt-X", SDL_SCANCODE_X, KMOD_LALT, kStroke, 0, 45},
    {"F10", SDL_SCANCODE_F10, KMOD_NONE, kStroke, 0, 68},
    // Function keys and their shifted forms.
    {"F1", SDL_SCANCODE_F1, KMOD_NONE, kStroke, 0, 59},
    {"F5", SDL_SCANCODE_F5, KMOD_NONE, kStroke, 0, 63},
    {"Shift-F1", SDL_SCANCODE_F1, KMOD_LSHIFT, kStroke, 0, 84},
    {"Ctrl-F1", SDL_SCANCODE_F1, KMOD_LCTRL, kStroke, 0, 94},
    {"Alt-F10", SDL_SCANCODE_F10, KMOD_LALT, kStroke, 0, 113},
    // Editing keys.
    {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, kStroke, 13, 28},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_NONE, kStroke, 13, 28},
    {"Ctrl-Enter", SDL_SCANCODE_RETURN, KMOD_LCTRL, kStroke, 10, 28},
    {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, kStroke, 8, 14},
    {"Tab", SDL_SCANCODE_TAB, KMOD_NONE, kStroke, 9, 15},
    {"Shift-Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, kStroke, 0, 15},
    {"Space", SDL_SCANCODE_SPACE, KMOD_NONE, kStroke, ' ', 57},
    // Letters: case from Shift and Caps Lock; Ctrl gives 1..26.
    {"a", SDL_SCANCODE_A, KMOD_NONE, kStroke, 'a', 30},
    {"Shift-a", SDL_SCANCODE_A, KMOD_RSHIFT, kStroke, 'A', 30},
    {"Caps a", SDL_SCANCODE_A, KMOD_CAPS, kStroke, 'A', 30},
    {"Caps Shift-a", SDL_SCANCODE_A, KMOD_CAPS | KMOD_LSHIFT, kStroke, 'a', 30},
    {"z", SDL_SCANCODE_Z, KMOD_NONE, kStroke, 'z', 44},
    {"Ctrl-A", SDL_SCANCODE_A, KMOD_LCTRL, kStroke, 1, 30},
    {"Ctrl-Shift-Z", SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LSHIFT, kStroke, 26, 44},
    {"Alt-Ctrl-A (Alt wins)", SDL_SCANCODE_A, KMOD_LCTRL | KMOD_LALT, kStroke, 0, 30},
    {"Num Lock does not touch letters", SDL_SCANCODE_M, KMOD_NUM, kStroke, 'm', 50},
    // Digits and punctuation by position, as on a US PC keyboard.
    {"1", SDL_SCANCODE_1, KMOD_NONE, kStroke, '1', 2},
    {"0", SDL_SCANCODE_0, KMOD_NONE, kStroke, '0', 11},
    {"Shift-2", SDL_SCANCODE_2, KMOD_LSHIFT, kStroke, '@', 3},
    {"Shift-0", SDL_SCANCODE_0, KMOD_LSHIFT, kStroke, ')', 11},
    {"Alt-1", SDL_SCANCODE_1, KMOD_LALT, kStroke, 0, 120},
    {"Alt-0", SDL_SCANCODE_0, KMOD_RALT, kStroke, 0, 129},
    {"Ctrl-2", SDL_SCANCODE_2, KMOD_LCTRL, kStroke, 0, 3},
    {"minus", SDL_SCANCODE_MINUS, KMOD_NONE, kStroke, '-', 12},
    {"Shift-equals", SDL_SCANCODE_EQUALS, KMOD_LSHIFT, kStroke, '+', 13},
    {"Shift-semicolon", SDL_SCANCODE_SEMICOLON, KMOD_LSHIFT, kStroke, ':', 39},
    {"slash", SDL_SCANCODE_SLASH, KMOD_NONE, kStroke, '/', 53},
    {"Shift-apostrophe", SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, kStroke, '"', 40},
    // Cursor keys.
    {"Up", SDL_SCANCODE_UP, KMOD_NONE, kStroke, 0, 72},
    {"Down", SDL_SCANCODE_DOWN, KMOD_NONE, kStroke, 0, 80},
    {"Left", SDL_SCANCODE_LEFT, KMOD_NONE, kStroke, 0, 75},
    {"Right", SDL_SCANCODE_RIGHT, KMOD_LSHIFT, kStroke, 0, 77},
    {"Home", SDL_SCANCODE_HOME, KMOD_NONE, kStroke, 0, 71},
    {"End", SDL_SCANCODE_END, KMOD_NONE, kStroke, 0, 79},
    {"PgUp", SDL_SCANCODE_PAGEUP, KMOD_NONE, kStroke, 0, 73},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, KMOD_NONE, kStroke, 0, 81},
    {"Ins", SDL_SCANCODE_INSERT, KMOD_NONE, kStroke, 0, 82},
    {"Del", SDL_SCANCODE_DELETE, KMOD_NONE, kStroke, 0, 83},
    {"Ctrl-Left", SDL_SCANCODE_LEFT, KMOD_LCTRL, kStroke, 0, 115},
    {"Ctrl-Home", SDL_SCANCODE_HOME, KMOD_LCTRL, kStroke, 0, 119},
    // The keypad: digits with Num Lock, cursor keys without.
    {"keypad 8, Num Lock", SDL_SCANCODE_KP_8, KMOD_NUM, kStroke, '8', 72},
    {"keypad 8", SDL_SCANCODE_KP_8, KMOD_NONE, kStroke, 0, 72},
    {"keypad 8, Num Lock and Shift", SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, kStroke, 0, 72},
    {"keypad point, Num Lock", SDL_SCANCODE_KP_PERIOD, KMOD_NUM, kStroke, '.', 83},
    {"keypad 5, Num Lock", SDL_SCANCODE_KP_5, KMOD_NUM, kStroke, '5', 76},
    {"keypad plus", SDL_SCANCODE_KP_PLUS, KMOD_NONE, kStroke, '+', 78},
    // The window's own keys.
    {"Ctrl-Break", SDL_SCANCODE_PAUSE, KMOD_LCTRL, KeyActionKind::kBreak, 0, 0},
    {"Pause", SDL_SCANCODE_PAUSE, KMOD_NONE, KeyActionKind::kPause, 0, 0},
    {"F11", SDL_SCANCODE_F11, KMOD_NONE, KeyActionKind::kFullscreen, 0, 0},
    {"Alt-Enter", SDL_SCANCODE_RETURN, KMOD_LALT, KeyActionKind::kFullscreen, 0, 0},
    {"Alt-keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, KeyActionKind::kFullscreen, 0, 0},
    {"F12", SDL_SCANCODE_F12, KMOD_NONE, KeyActionKind::kScreenshot, 0, 0},
    {"Shift-F12", SDL_SCANCODE_F12, KMOD_LSHIFT, KeyActionKind::kRecord, 0, 0},
    // Keys that type nothing.
    {"Shift alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, KeyActionKind::kNone, 0, 0},
    {"Caps Lock", SDL_SCANCODE_CAPSLOCK, KMOD_NONE, KeyActionKind::kNone, 0, 0},
    {"Ctrl-1", SDL_SCANCODE_1, KMOD_LCTRL, KeyActionKind::kNone, 0, 0},
    {"Ctrl-equals", SDL_SCANCODE_EQUALS, KMOD_LCTRL, KeyActionKind::kNone, 0, 0},
    {"keypad 5 without Num Lock", SDL_SCANCODE_KP_5, KMOD_NONE, KeyActionKind::kNone, 0, 0},
    {"Print Screen", SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, KeyActionKind::kNone, 0, 0},
};

TEST(WindowKeys, TranslatesToBiosCodes) {
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Only the key and the modifier mask go in. Repeats, pausing and screenshots are handled
    // elsewhere, so this covers the mapping alone.
    const KeyAction a = TranslateKey(c.key, c.mod);
    EXPECT_EQ(a.kind, c.kind);
    // The character and scan code are compared only for strokes. For break, pause, fullscreen,
    // screenshot, record and none, the table's 0 columns are never checked.
    if (c.kind == kStroke) {
      EXPECT_EQ(a.stroke.ch, c.ch);
      EXPECT_EQ(a.stroke.scan, c.scan);
    }
  }
}

// Every letter and digit by position: Alt gives 0 and the key's scan code,
// plain keys give the character with that same scan code.
TEST(WindowKeys, LettersAndDigitsShareScanCodesWithTheirAltForms) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < 26; ++i) {
    SCOPED_TRACE(letters[i]);
    // SDL numbers the scancodes of A to Z one after another, so adding i to A gives the i-th
    // letter in the string above.
    const auto key = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
    const KeyAction plain = TranslateKey(key, KMOD_NONE);
    const KeyAction alt = TranslateKey(key, KMOD_LALT);
    const KeyAction ctrl = TranslateKey(key, KMOD_LCTRL);
    EXPECT_EQ(plain.stroke.ch, letters[i]);
    EXPECT_EQ(alt.stroke.ch, 0);
    EXPECT_EQ(alt.stroke.scan, plain.stroke.scan);
    // Ctrl turns letter i into control code i + 1, so Ctrl-A is 1 and Ctrl-Z is 26, whatever the
    // Shift state (see Ctrl-Shift-Z in the table).
    EXPECT_EQ(ctrl.stroke.ch, i + 1);
  }
  // SDL's digit scancodes run from 1 to 9 and then 0, which is why the expected characters end
  // with "0".
  const std::string digits = "1234567890";
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(digits[i]);
    const auto key = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i);
    EXPECT_EQ(TranslateKey(key, KMOD_NONE).stroke.ch, digits[i]);
    // The top row's BIOS scan codes start at 2 for "1" and reach 11 for "0". Alt moves them to 120
    // through 129 rather than keeping the plain code, unlike the letters.
    EXPECT_EQ(TranslateKey(key, KMOD_NONE).stroke.scan, 2 + i);
    EXPECT_EQ(TranslateKey(key, KMOD_LALT).stroke.scan, 120 + i);
  }
}

TEST(WindowKeys, ModifiersAloneAreModifiers) {
  // The four keys cover Shift, Ctrl, Alt and Num Lock, which SDL names NUMLOCKCLEAR. Each must
  // count as a modifier and also translate to no action.
  for (SDL_Scancode k : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_NUMLOCKCLEAR}) {
    EXPECT_TRUE(IsModifierKey(k)) << SDL_GetScancodeName(k);
    EXPECT_EQ(TranslateKey(k, KMOD_NONE).kind, KeyActionKind::kNone);
  }
  // The negative checks: a letter, and Escape, a key that types a character without being a
  // letter, are not counted as modifiers.
  EXPECT_FALSE(IsModifierKey(SDL_SCANCODE_A));
  EXPECT_FALSE(IsModifierKey(SDL_SCANCODE_ESCAPE));
}

}  // namespace
}  // namespace spindrel::sdl
