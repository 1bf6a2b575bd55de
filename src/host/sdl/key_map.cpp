/*
 * Builds at compile time one table pairing SDL scancodes with PC key positions, from runs that SDL
 * numbers in order plus a list of named keys. PcKeyOf searches it linearly and returns the first
 * match or kNone. TranslateKey first claims the window's own keys (F11, F12, Alt+Enter, Pause
 * without Ctrl). It then passes the position and the SDL modifier bits, folded into PcMods bits,
 * to BiosKeyFor.
 */
#include "host/sdl/key_map.h"

#include <array>

namespace spindrel::sdl {
namespace {

using host::BiosKind;
using host::PcKey;
using Position = host::KeyPosition<SDL_Scancode>;

// Keys outside the runs, each listed by hand. The GUI, Mode and Application keys map to kNone, so
// they are in the table yet give nothing.
constexpr auto kNamedKeys = std::to_array<Position>({
    {SDL_SCANCODE_ESCAPE, PcKey::kEscape},
    {SDL_SCANCODE_MINUS, PcKey::kMinus},
    {SDL_SCANCODE_EQUALS, PcKey::kEquals},
    {SDL_SCANCODE_BACKSPACE, PcKey::kBackspace},
    {SDL_SCANCODE_TAB, PcKey::kTab},
    {SDL_SCANCODE_LEFTBRACKET, PcKey::kLeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, PcKey::kRightBracket},
    {SDL_SCANCODE_RETURN, PcKey::kEnter},
    {SDL_SCANCODE_SEMICOLON, PcKey::kSemicolon},
    {SDL_SCANCODE_APOSTROPHE, PcKey::kApostrophe},
    {SDL_SCANCODE_GRAVE, PcKey::kGrave},
    {SDL_SCANCODE_BACKSLASH, PcKey::kBackslash},
    {SDL_SCANCODE_NONUSBACKSLASH, PcKey::kNonUsBackslash},
    {SDL_SCANCODE_COMMA, PcKey::kComma},
    {SDL_SCANCODE_PERIOD, PcKey::kPeriod},
    {SDL_SCANCODE_SLASH, PcKey::kSlash},
    {SDL_SCANCODE_SPACE, PcKey::kSpace},
    {SDL_SCANCODE_HOME, PcKey::kHome},
    {SDL_SCANCODE_UP, PcKey::kUp},
    {SDL_SCANCODE_PAGEUP, PcKey::kPageUp},
    {SDL_SCANCODE_LEFT, PcKey::kLeft},
    {SDL_SCANCODE_RIGHT, PcKey::kRight},
    {SDL_SCANCODE_END, PcKey::kEnd},
    {SDL_SCANCODE_DOWN, PcKey::kDown},
    {SDL_SCANCODE_PAGEDOWN, PcKey::kPageDown},
    {SDL_SCANCODE_INSERT, PcKey::kInsert},
    {SDL_SCANCODE_DELETE, PcKey::kDelete},
    {SDL_SCANCODE_KP_PERIOD, PcKey::kKeypadPeriod},
    {SDL_SCANCODE_KP_DIVIDE, PcKey::kKeypadDivide},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::kKeypadMultiply},
    {SDL_SCANCODE_KP_MINUS, PcKey::kKeypadMinus},
    {SDL_SCANCODE_KP_PLUS, PcKey::kKeypadPlus},
    {SDL_SCANCODE_KP_ENTER, PcKey::kKeypadEnter},
    {SDL_SCANCODE_PAUSE, PcKey::kPause},
    {SDL_SCANCODE_PRINTSCREEN, PcKey::kPrintScreen},
    {SDL_SCANCODE_SCROLLLOCK, PcKey::kScrollLock},
    {SDL_SCANCODE_NUMLOCKCLEAR, PcKey::kNumLock},
    {SDL_SCANCODE_CAPSLOCK, PcKey::kCapsLock},
    {SDL_SCANCODE_LSHIFT, PcKey::kLeftShift},
    {SDL_SCANCODE_RSHIFT, PcKey::kRightShift},
    {SDL_SCANCODE_LCTRL, PcKey::kLeftCtrl},
    {SDL_SCANCODE_RCTRL, PcKey::kRightCtrl},
    {SDL_SCANCODE_LALT, PcKey::kLeftAlt},
    {SDL_SCANCODE_RALT, PcKey::kRightAlt},
    // Keys the PC had not: nothing for the demo.
    {SDL_SCANCODE_LGUI, PcKey::kNone},
    {SDL_SCANCODE_RGUI, PcKey::kNone},
    {SDL_SCANCODE_MODE, PcKey::kNone},
    {SDL_SCANCODE_APPLICATION, PcKey::kNone},
});

// The runs SDL numbers in the keyboard's order: letters, the top row's
// digits (1..9, 0), F1..F12 and the keypad's digits (1..9, 0).
struct Run {
  SDL_Scancode first;
  PcKey key;
  // How many consecutive scancodes, and positions, the run spans.
  int count;
};
// The keypad's 0 is a run of one because SDL numbers KP_0 after KP_9, while PcKey puts kKeypad0
// before kKeypad1.
constexpr std::array<Run, 5> kRuns{{
    {SDL_SCANCODE_A, PcKey::kA, 26},
    {SDL_SCANCODE_1, PcKey::kDigit1, 10},
    {SDL_SCANCODE_F1, PcKey::kF1, 12},
    {SDL_SCANCODE_KP_1, PcKey::kKeypad1, 9},
    {SDL_SCANCODE_KP_0, PcKey::kKeypad0, 1},
}};

// Equals the sum of the counts in kRuns: 26 + 10 + 12 + 9 + 1 = 58.
constexpr std::size_t kRunKeys = 26 + 10 + 12 + 10;

// Fills the runs first, then the named keys, with one running index.
constexpr std::array<Position, kNamedKeys.size() + kRunKeys> BuildTable() {
  std::array<Position, kNamedKeys.size() + kRunKeys> all{};
  std::size_t at = 0;
  for (const Run& run : kRuns) {
    for (int i = 0; i < run.count; ++i) {
      // In the letter run, SDL_SCANCODE_A + 2 (C) is paired with PcKeyAfter(kA, 2), which is kC.
      all[at++] = {static_cast<SDL_Scancode>(run.first + i), host::PcKeyAfter(run.key, i)};
    }
  }
  for (const Position& p : kNamedKeys) all[at++] = p;
  return all;
}

// Built once at compile time; PcKeyOf and KeyPositions both read it.
constexpr auto kTable = BuildTable();

// KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each cover the left and right keys, so either side sets the
// bit.
unsigned PcMods(Uint16 mod) {
  unsigned m = 0;
  if ((mod & KMOD_SHIFT) != 0) m |= host::kModShift;
  if ((mod & KMOD_CTRL) != 0) m |= host::kModCtrl;
  if ((mod & KMOD_ALT) != 0) m |= host::kModAlt;
  if ((mod & KMOD_CAPS) != 0) m |= host::kModCapsLock;
  if ((mod & KMOD_NUM) != 0) m |= host::kModNumLock;
  return m;
}

}  // namespace

// Exposes the same table PcKeyOf searches, in the same order.
std::span<const host::KeyPosition<SDL_Scancode>> KeyPositions() { return kTable; }

// A scancode missing from the table gives kNone, the same as a GUI key does.
PcKey PcKeyOf(SDL_Scancode key) {
  for (const Position& p : kTable) {
    if (p.id == key) return p.key;
  }
  return PcKey::kNone;
}

// The GUI and Mode keys map to kNone, which host::IsModifier rejects, so they are named here.
bool IsModifierKey(SDL_Scancode key) {
  return host::IsModifier(PcKeyOf(key)) || key == SDL_SCANCODE_LGUI || key == SDL_SCANCODE_RGUI ||
         key == SDL_SCANCODE_MODE;
}

KeyAction TranslateKey(SDL_Scancode key, Uint16 mod) {
  const PcKey pc = PcKeyOf(key);
  const unsigned mods = PcMods(mod);
  const bool alt = (mods & host::kModAlt) != 0;

  // The window's own keys.
  if (pc == PcKey::kF11) return {KeyActionKind::kFullscreen, {}};
  // F12 is claimed with any modifiers, and Shift picks recording, so Alt+F12 and Ctrl+F12 never
  // reach the BIOS table.
  if (pc == PcKey::kF12)
    return {(mods & host::kModShift) != 0 ? KeyActionKind::kRecord : KeyActionKind::kScreenshot, {}};
  // Either Enter with Alt is taken here; the BIOS table has no Alt entry for them.
  if (alt && (pc == PcKey::kEnter || pc == PcKey::kKeypadEnter)) return {KeyActionKind::kFullscreen, {}};
  // Ctrl+Pause is left to BiosKeyFor, which turns it into a Break.
  if (pc == PcKey::kPause && (mods & host::kModCtrl) == 0) return {KeyActionKind::kPause, {}};

  // Every position not claimed above, kNone included, gets what the BIOS gives.
  const host::BiosKey bios = host::BiosKeyFor(pc, mods);
  switch (bios.kind) {
    case BiosKind::kStroke: return {KeyActionKind::kStroke, bios.stroke};
    case BiosKind::kBreak: return {KeyActionKind::kBreak, {}};
    case BiosKind::kNone: break;
  }
  // The default KeyAction: kind kNone with an empty stroke.
  return {};
}

}  // namespace spindrel::sdl
