/*
 * Maps browser KeyboardEvent.code strings to PC keyboard positions through one fixed table, and
 * turns a code plus modifier bits into an action for the page. TranslateKey looks the code up with
 * PcKeyOf, keeps F11 and F12 for the browser, turns Alt with either Enter key into fullscreen, and
 * otherwise lets host::BiosKeyFor decide whether the key is a BIOS stroke or Ctrl-Break.
 * KeyPositions hands out the same table, so the codes it lists and the codes the lookup accepts
 * are the same.
 */
#include "host/web/key_map.h"

#include <array>

namespace spindrel::web {
namespace {

using host::BiosKind;
using host::PcKey;
using Position = host::KeyPosition<std::string_view>;

// Each code appears once, so the order of entries does not change any lookup. The entries mapped
// to PcKey::kNone give the same result as a code missing from the table, and are listed so
// KeyPositions still reports them.
constexpr auto kTable = std::to_array<Position>({
    {"KeyA", PcKey::kA},
    {"KeyB", PcKey::kB},
    {"KeyC", PcKey::kC},
    {"KeyD", PcKey::kD},
    {"KeyE", PcKey::kE},
    {"KeyF", PcKey::kF},
    {"KeyG", PcKey::kG},
    {"KeyH", PcKey::kH},
    {"KeyI", PcKey::kI},
    {"KeyJ", PcKey::kJ},
    {"KeyK", PcKey::kK},
    {"KeyL", PcKey::kL},
    {"KeyM", PcKey::kM},
    {"KeyN", PcKey::kN},
    {"KeyO", PcKey::kO},
    {"KeyP", PcKey::kP},
    {"KeyQ", PcKey::kQ},
    {"KeyR", PcKey::kR},
    {"KeyS", PcKey::kS},
    {"KeyT", PcKey::kT},
    {"KeyU", PcKey::kU},
    {"KeyV", PcKey::kV},
    {"KeyW", PcKey::kW},
    {"KeyX", PcKey::kX},
    {"KeyY", PcKey::kY},
    {"KeyZ", PcKey::kZ},
    {"Digit1", PcKey::kDigit1},
    {"Digit2", PcKey::kDigit2},
    {"Digit3", PcKey::kDigit3},
    {"Digit4", PcKey::kDigit4},
    {"Digit5", PcKey::kDigit5},
    {"Digit6", PcKey::kDigit6},
    {"Digit7", PcKey::kDigit7},
    {"Digit8", PcKey::kDigit8},
    {"Digit9", PcKey::kDigit9},
    {"Digit0", PcKey::kDigit0},
    {"F1", PcKey::kF1},
    {"F2", PcKey::kF2},
    {"F3", PcKey::kF3},
    {"F4", PcKey::kF4},
    {"F5", PcKey::kF5},
    {"F6", PcKey::kF6},
    {"F7", PcKey::kF7},
    {"F8", PcKey::kF8},
    {"F9", PcKey::kF9},
    {"F10", PcKey::kF10},
    {"F11", PcKey::kF11},
    {"F12", PcKey::kF12},
    {"Escape", PcKey::kEscape},
    {"Minus", PcKey::kMinus},
    {"Equal", PcKey::kEquals},
    {"Backspace", PcKey::kBackspace},
    {"Tab", PcKey::kTab},
    {"BracketLeft", PcKey::kLeftBracket},
    {"BracketRight", PcKey::kRightBracket},
    {"Enter", PcKey::kEnter},
    {"Semicolon", PcKey::kSemicolon},
    {"Quote", PcKey::kApostrophe},
    {"Backquote", PcKey::kGrave},
    {"Backslash", PcKey::kBackslash},
    {"IntlBackslash", PcKey::kNonUsBackslash},
    {"Comma", PcKey::kComma},
    {"Period", PcKey::kPeriod},
    {"Slash", PcKey::kSlash},
    {"Space", PcKey::kSpace},
    {"Home", PcKey::kHome},
    {"ArrowUp", PcKey::kUp},
    {"PageUp", PcKey::kPageUp},
    {"ArrowLeft", PcKey::kLeft},
    {"ArrowRight", PcKey::kRight},
    {"End", PcKey::kEnd},
    {"ArrowDown", PcKey::kDown},
    {"PageDown", PcKey::kPageDown},
    {"Insert", PcKey::kInsert},
    {"Delete", PcKey::kDelete},
    {"Numpad0", PcKey::kKeypad0},
    {"Numpad1", PcKey::kKeypad1},
    {"Numpad2", PcKey::kKeypad2},
    {"Numpad3", PcKey::kKeypad3},
    {"Numpad4", PcKey::kKeypad4},
    {"Numpad5", PcKey::kKeypad5},
    {"Numpad6", PcKey::kKeypad6},
    {"Numpad7", PcKey::kKeypad7},
    {"Numpad8", PcKey::kKeypad8},
    {"Numpad9", PcKey::kKeypad9},
    {"NumpadDecimal", PcKey::kKeypadPeriod},
    {"NumpadDivide", PcKey::kKeypadDivide},
    {"NumpadMultiply", PcKey::kKeypadMultiply},
    {"NumpadSubtract", PcKey::kKeypadMinus},
    {"NumpadAdd", PcKey::kKeypadPlus},
    {"NumpadEnter", PcKey::kKeypadEnter},
    {"Pause", PcKey::kPause},
    {"PrintScreen", PcKey::kPrintScreen},
    {"ScrollLock", PcKey::kScrollLock},
    {"NumLock", PcKey::kNumLock},
    {"CapsLock", PcKey::kCapsLock},
    {"ShiftLeft", PcKey::kLeftShift},
    {"ShiftRight", PcKey::kRightShift},
    {"ControlLeft", PcKey::kLeftCtrl},
    {"ControlRight", PcKey::kRightCtrl},
    {"AltLeft", PcKey::kLeftAlt},
    {"AltRight", PcKey::kRightAlt},
    // Keys the PC had not: the browser keeps them.
    {"MetaLeft", PcKey::kNone},
    {"MetaRight", PcKey::kNone},
    {"ContextMenu", PcKey::kNone},
    {"OSLeft", PcKey::kNone},
    {"OSRight", PcKey::kNone},
});

}  // namespace

// A view of the static table itself, valid for the whole run.
std::span<const host::KeyPosition<std::string_view>> KeyPositions() { return kTable; }

// A linear scan that compares codes exactly, so case matters ("keya" is not "KeyA"); an empty or
// unknown code gives PcKey::kNone.
PcKey PcKeyOf(std::string_view code) {
  for (const Position& p : kTable) {
    if (p.id == code) return p.key;
  }
  return PcKey::kNone;
}

KeyAction TranslateKey(std::string_view code, unsigned mods) {
  const PcKey pc = PcKeyOf(code);
  // F11 and F12 are the browser's (fullscreen, its tools); Alt+Enter is the
  // page's fullscreen, as in the window.
  if (pc == PcKey::kF11 || pc == PcKey::kF12) return {};
  // This check runs before BiosKeyFor, so the PC never receives Alt+Enter. For example,
  // "NumpadEnter" with kModAlt|kModShift still returns kFullscreen, because the other modifier
  // bits are ignored here.
  if ((mods & kModAlt) != 0 && (pc == PcKey::kEnter || pc == PcKey::kKeypadEnter)) {
    return {KeyActionKind::kFullscreen, {}};
  }
  // The modifier bits go on unchanged, so Shift, Ctrl, Caps Lock and Num Lock pick which stroke
  // the BIOS gives.
  const host::BiosKey bios = host::BiosKeyFor(pc, mods);
  switch (bios.kind) {
    case BiosKind::kStroke: return {KeyActionKind::kStroke, bios.stroke};
    case BiosKind::kBreak: return {KeyActionKind::kBreak, {}};
    case BiosKind::kNone: break;
  }
  // A kNone action with stroke {0, 0}; WebHost::KeyFromPage queues only kStroke and kBreak, so the
  // browser keeps the key.
  return {};
}

}  // namespace spindrel::web
