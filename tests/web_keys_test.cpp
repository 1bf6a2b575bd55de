// The page's keys: every key position gives the demo the same BIOS codes as
// the window does, under every mix of Shift, Ctrl, Alt, Caps Lock and Num
// Lock; the keys the window keeps (F11, F12, Pause) stay with the browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sdl/key_map.h"
#include "host/web/key_map.h"

namespace spindrel::web {
namespace {

struct Position {
  const char* code;  // KeyboardEvent.code
  SDL_Scancode key;
};

std::vector<Position> AllPositions() {
  std::vector<Position> p;
  static const char* const kLetters[26] = {"KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI",
                                           "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR",
                                           "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
  for (int i = 0; i < 26; ++i) p.push_back({kLetters[i], static_cast<SDL_Scancode>(SDL_SCANCODE_A + i)});
  static const char* const kDigits[10] = {"Digit1", "Digit2", "Digit3", "Digit4", "Digit5",
                                          "Digit6", "Digit7", "Digit8", "Digit9", "Digit0"};
  for (int i = 0; i < 10; ++i) p.push_back({kDigits[i], static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i)});
  static const char* const kFunctions[10] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
  for (int i = 0; i < 10; ++i) p.push_back({kFunctions[i], static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i)});
  const std::vector<Position> rest = {
      {"Escape", SDL_SCANCODE_ESCAPE},
      {"Minus", SDL_SCANCODE_MINUS},
      {"Equal", SDL_SCANCODE_EQUALS},
      {"Backspace", SDL_SCANCODE_BACKSPACE},
      {"Tab", SDL_SCANCODE_TAB},
      {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
      {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
      {"Enter", SDL_SCANCODE_RETURN},
      {"Semicolon", SDL_SCANCODE_SEMICOLON},
      {"Quote", SDL_SCANCODE_APOSTROPHE},
      {"Backquote", SDL_SCANCODE_GRAVE},
      {"Backslash", SDL_SCANCODE_BACKSLASH},
      {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
      {"Comma", SDL_SCANCODE_COMMA},
      {"Period", SDL_SCANCODE_PERIOD},
      {"Slash", SDL_SCANCODE_SLASH},
      {"Space", SDL_SCANCODE_SPACE},
      {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
      {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
      {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
      {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
      {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
      {"Home", SDL_SCANCODE_HOME},
      {"ArrowUp", SDL_SCANCODE_UP},
      {"PageUp", SDL_SCANCODE_PAGEUP},
      {"ArrowLeft", SDL_SCANCODE_LEFT},
      {"ArrowRight", SDL_SCANCODE_RIGHT},
      {"End", SDL_SCANCODE_END},
      {"ArrowDown", SDL_SCANCODE_DOWN},
      {"PageDown", SDL_SCANCODE_PAGEDOWN},
      {"Insert", SDL_SCANCODE_INSERT},
      {"Delete", SDL_SCANCODE_DELETE},
      {"Numpad7", SDL_SCANCODE_KP_7},
      {"Numpad8", SDL_SCANCODE_KP_8},
      {"Numpad9", SDL_SCANCODE_KP_9},
      {"Numpad4", SDL_SCANCODE_KP_4},
      {"Numpad5", SDL_SCANCODE_KP_5},
      {"Numpad6", SDL_SCANCODE_KP_6},
      {"Numpad1", SDL_SCANCODE_KP_1},
      {"Numpad2", SDL_SCANCODE_KP_2},
      {"Numpad3", SDL_SCANCODE_KP_3},
      {"Numpad0", SDL_SCANCODE_KP_0},
      {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
      {"ShiftLeft", SDL_SCANCODE_LSHIFT},
      {"ControlRight", SDL_SCANCODE_RCTRL},
      {"AltLeft", SDL_SCANCODE_LALT},
      {"CapsLock", SDL_SCANCODE_CAPSLOCK},
  };
  p.insert(p.end(), rest.begin(), rest.end());
  return p;
}

Uint16 SdlMods(unsigned mods) {
  Uint16 m = KMOD_NONE;
  if (mods & kModShift) m |= KMOD_LSHIFT;
  if (mods & kModCtrl) m |= KMOD_LCTRL;
  if (mods & kModAlt) m |= KMOD_LALT;
  if (mods & kModCapsLock) m |= KMOD_CAPS;
  if (mods & kModNumLock) m |= KMOD_NUM;
  return m;
}

TEST(WebKeys, EveryPositionGivesTheWindowsCodes) {
  int strokes = 0;
  for (const Position& p : AllPositions()) {
    for (unsigned mods = 0; mods < 32; ++mods) {
      const sdl::KeyAction window = sdl::TranslateKey(p.key, SdlMods(mods));
      const KeyAction page = TranslateKey(p.code, mods);
      const std::string where = std::string(p.code) + " with modifiers " + std::to_string(mods);
      if (window.kind == sdl::KeyActionKind::kFullscreen) {
        EXPECT_EQ(page.kind, KeyActionKind::kFullscreen) << where;
        continue;
      }
      ASSERT_EQ(page.kind == KeyActionKind::kStroke, window.kind == sdl::KeyActionKind::kStroke) << where;
      if (page.kind != KeyActionKind::kStroke) continue;
      ++strokes;
      EXPECT_EQ(page.stroke.ch, window.stroke.ch) << where;
      EXPECT_EQ(page.stroke.scan, window.stroke.scan) << where;
    }
  }
  EXPECT_GT(strokes, 2000) << "the comparison covered the keyboard";
}

struct PageKeyCase {
  const char* name;
  const char* code;
  unsigned mods;
  KeyActionKind kind;
  std::uint8_t ch;
  std::uint8_t scan;
};

class WebKeyCases : public ::testing::TestWithParam<PageKeyCase> {};

TEST_P(WebKeyCases, GiveTheirAction) {
  const PageKeyCase& c = GetParam();
  const KeyAction a = TranslateKey(c.code, c.mods);
  EXPECT_EQ(a.kind, c.kind);
  if (c.kind == KeyActionKind::kStroke) {
    EXPECT_EQ(a.stroke.ch, c.ch);
    EXPECT_EQ(a.stroke.scan, c.scan);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, WebKeyCases,
                         ::testing::Values(PageKeyCase{"Space", "Space", 0, KeyActionKind::kStroke, ' ', 57},
                                           PageKeyCase{"ShiftA", "KeyA", kModShift, KeyActionKind::kStroke, 'A', 30},
                                           PageKeyCase{"CtrlQ", "KeyQ", kModCtrl, KeyActionKind::kStroke, 17, 16},
                                           PageKeyCase{"AltX", "KeyX", kModAlt, KeyActionKind::kStroke, 0, 45},
                                           PageKeyCase{"F10", "F10", 0, KeyActionKind::kStroke, 0, 68},
                                           PageKeyCase{"Esc", "Escape", 0, KeyActionKind::kStroke, 27, 1},
                                           PageKeyCase{"CtrlBreak", "Pause", kModCtrl, KeyActionKind::kBreak, 0, 0},
                                           PageKeyCase{"AltEnter", "Enter", kModAlt, KeyActionKind::kFullscreen, 0, 0},
                                           PageKeyCase{"BrowsersF11", "F11", 0, KeyActionKind::kNone, 0, 0},
                                           PageKeyCase{"BrowsersF12", "F12", kModShift, KeyActionKind::kNone, 0, 0},
                                           PageKeyCase{"Pause", "Pause", 0, KeyActionKind::kNone, 0, 0},
                                           PageKeyCase{"Unknown", "MetaLeft", 0, KeyActionKind::kNone, 0, 0},
                                           PageKeyCase{"Empty", "", 0, KeyActionKind::kNone, 0, 0},
                                           PageKeyCase{"NearlyAKey", "KeyAB", 0, KeyActionKind::kNone, 0, 0},
                                           PageKeyCase{"F0", "F0", 0, KeyActionKind::kNone, 0, 0}),
                         [](const ::testing::TestParamInfo<PageKeyCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace spindrel::web
