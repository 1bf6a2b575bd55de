// The page's keys: the codes a few key positions give the demo, and the keys
// the window keeps (F11, F12, Pause) staying with the browser. That every
// position is reachable is held by pc_keyboard_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/web/key_map.h"

namespace spindrel::web {
namespace {

// A browser key code with modifier bits and the action it should give; ch and scan matter only for
// kStroke.
struct PageKeyCase {
  const char* name;
  const char* code;
  unsigned mods;
  KeyActionKind kind;
  std::uint8_t ch;
  std::uint8_t scan;
};
void PrintTo(const PageKeyCase& c, std::ostream* os) { *os << c.name; }

class WebKeyCases : public ::testing::TestWithParam<PageKeyCase> {};

TEST_P(WebKeyCases, GiveTheirAction) {
  const PageKeyCase& c = GetParam();
  const KeyAction a = TranslateKey(c.code, c.mods);
  EXPECT_EQ(a.kind, c.kind);
  // Other action kinds carry no stroke, so their fields are not compared.
  if (c.kind == KeyActionKind::kStroke) {
    EXPECT_EQ(a.stroke.ch, c.ch);
    EXPECT_EQ(a.stroke.scan, c.scan);
  }
}

// Ctrl-Q gives character 17 with Q's scan code 16, and Alt-X gives character 0 with scan 45. F11,
// Shift-F12 and plain Pause give kNone and stay with the browser, while Ctrl-Pause gives kBreak
// and Alt-Enter kFullscreen. Unknown or malformed codes such as "KeyAB", "F0" and "" also give
// kNone.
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
                           // The case name becomes the test's name, so each key shows on its own
                           // in the results.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace spindrel::web
