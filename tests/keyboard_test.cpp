/*
 * Checks the emulated BIOS keyboard buffer as the demo reads it through KeyPressed, ReadKey and
 * CheckQuit, plus the KeyByName name table. Keys enter through `keyboard().Press(char, scan)`. A
 * key whose character is 0 is read in two steps, 0 and then its scan code. ReadKey on an empty
 * buffer lets virtual time run until a host wakeup supplies a key. Ctrl-Break and the quit keys
 * end the program, and ExitCodeOf reports the exit code, or nullopt when the call returned.
 */
#include <gtest/gtest.h>

#include "core/keys.h"
#include "core/platform.h"
#include "core/quit.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

// The F1 press has character 0, so it takes two ReadKey calls. The Esc pressed after it stays
// queued behind the scan code.
TEST(Keyboard, AKeyWithoutACharacterReadsAsZeroThenItsScanCode) {
  TestPc t;
  t.pc.keyboard().Press(0, kScanF1);
  t.pc.keyboard().Press(kEsc, 1);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed()) << "the scan code is still due";
  EXPECT_EQ(ReadKey(), kScanF1);
  EXPECT_EQ(ReadKey(), kEsc);
  EXPECT_FALSE(KeyPressed());
}

// Of 20 presses only the first 15 ("a" to "o") are kept; the rest are dropped, not pushed out.
TEST(Keyboard, HoldsFifteenKeysInOrderAndDropsFurtherOnes) {
  TestPc t;
  for (int i = 0; i < 20; ++i) t.pc.keyboard().Press(static_cast<std::uint8_t>('a' + i), 0);
  std::string read;
  while (KeyPressed()) read.push_back(static_cast<char>(ReadKey()));
  EXPECT_EQ(read, "abcdefghijklmno");
}

// No TestPc here: the machine runs on a host whose only wakeup is at 2 s. ReadKey must advance the
// virtual clock to that wakeup and return within 1 ms of it.
TEST(Keyboard, ReadKeyWaitsForAKeyOnTheVirtualClock) {
  struct LateKey : HostPort {
    void Refresh(Machine&, Nanos) override {}
    // After the press the host reports kNever, so no further wakeup is scheduled.
    Nanos NextWakeup() const override { return done ? kNever : 2 * kNanosPerSecond; }
    void Wakeup(Machine& m, Nanos) override {
      m.keyboard().Press('x', 45);
      done = true;
    }
    bool done = false;
  } host;
  Machine pc(host);
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_GE(pc.Now(), 2 * kNanosPerSecond);
  EXPECT_LT(pc.Now(), 2 * kNanosPerSecond + kNanosPerMilli);
}

// Break discards the waiting 'a', and the 'b' pressed after it is gone too (size 0). The next
// ReadKey writes "^C" after the existing "x", ends the line and exits with 255.
TEST(Keyboard, CtrlBreakDiscardsWaitingKeysWritesCaretCAndEndsWith255) {
  TestPc t;
  t.pc.text().Write("x");
  t.pc.keyboard().Press('a', 30);
  t.pc.keyboard().Break();
  t.pc.keyboard().Press('b', 48);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ExitCodeOf([] { ReadKey(); }), 255);
  EXPECT_EQ(t.pc.keyboard().size(), 0);
  EXPECT_EQ(t.pc.text().AsText().substr(0, 4), "x^C\n");
  EXPECT_EQ(t.pc.text().cursorRow(), 1);
  EXPECT_EQ(t.pc.text().cursorCol(), 0);
}

// `exit` is nullopt when CheckQuit returned instead of ending the program.
struct QuitCase {
  const char* name;
  std::vector<KeyStroke> keys;
  std::optional<int> exit;
  int left;  // keys still waiting after one check
};
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class QuitCheck : public ::testing::TestWithParam<QuitCase> {};

// One CheckQuit takes at most one key. When it returns and nothing is left, an extended key must
// have been consumed with its scan code, so KeyPressed is false.
TEST_P(QuitCheck, TakesOneKeyAndEndsOnlyOnAQuitKey) {
  TestPc t;
  for (KeyStroke k : GetParam().keys) t.pc.keyboard().Press(k);
  EXPECT_EQ(ExitCodeOf([] { CheckQuit(); }), GetParam().exit);
  EXPECT_EQ(t.pc.keyboard().size(), GetParam().left);
  if (!GetParam().exit && GetParam().left == 0) {
    EXPECT_FALSE(KeyPressed()) << "a key that gives 0 is consumed whole";
  }
}

// The quit keys are Esc, Ctrl-Q, Ctrl-X, Alt-Q, Alt-X and F10. Plain 'q' shares scan 16 with
// Alt-Q, but its nonzero character keeps it from quitting. "OtherThenEsc" shows the 'a' is taken
// and the Esc left waiting.
INSTANTIATE_TEST_SUITE_P(Keys, QuitCheck,
                         ::testing::Values(QuitCase{"none", {}, std::nullopt, 0},
                                           QuitCase{"q", {{'q', 16}}, std::nullopt, 0},
                                           QuitCase{"Enter", {{13, 28}}, std::nullopt, 0},
                                           QuitCase{"F1", {{0, 59}}, std::nullopt, 0},
                                           QuitCase{"Up", {{0, 72}}, std::nullopt, 0}, QuitCase{"Esc", {{27, 1}}, 0, 0},
                                           QuitCase{"CtrlQ", {{17, 16}}, 0, 0}, QuitCase{"CtrlX", {{24, 45}}, 0, 0},
                                           QuitCase{"AltQ", {{0, 16}}, 0, 0}, QuitCase{"AltX", {{0, 45}}, 0, 0},
                                           QuitCase{"F10", {{0, 68}}, 0, 0},
                                           QuitCase{"OtherThenEsc", {{'a', 30}, {27, 1}}, std::nullopt, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first check uses up the 'a', and only the second reaches the Esc.
TEST(QuitCheck, EscAfterAnotherKeyEndsAtTheSecondCheck) {
  TestPc t;
  t.pc.keyboard().Press('a', 30);
  t.pc.keyboard().Press(27, 1);
  EXPECT_EQ(ExitCodeOf([] { CheckQuit(); }), std::nullopt);
  EXPECT_EQ(ExitCodeOf([] { CheckQuit(); }), 0);
}

// Names map to a (character, scan) pair. Letters keep their case in the character but share a scan
// code, and malformed or unknown names, the empty one included, give nullopt.
TEST(KeyNames, NameTheBiosCodes) {
  struct Case {
    const char* name;
    int ch, scan;
  };
  for (Case c : {Case{"Esc", 27, 1},     Case{"Enter", 13, 28},  Case{"Backspace", 8, 14}, Case{"Space", 32, 57},
                 Case{"F1", 0, 59},      Case{"F10", 0, 68},     Case{"F11", 0, 133},      Case{"F12", 0, 134},
                 Case{"Ctrl-Q", 17, 16}, Case{"Ctrl-X", 24, 45}, Case{"Ctrl-A", 1, 30},    Case{"Alt-Q", 0, 16},
                 Case{"Alt-X", 0, 45},   Case{"Alt-1", 0, 120},  Case{"Alt-0", 0, 129},    Case{"Up", 0, 72},
                 Case{"Del", 0, 83},     Case{"q", 'q', 16},     Case{"Q", 'Q', 16},       Case{"7", '7', 8}}) {
    const auto k = KeyByName(c.name);
    ASSERT_TRUE(k.has_value()) << c.name;
    EXPECT_EQ(k->ch, c.ch) << c.name;
    EXPECT_EQ(k->scan, c.scan) << c.name;
  }
  for (const char* bad : {"F0", "F13", "Ctrl-1", "Alt-", "Escape", "ab", ""}) {
    EXPECT_FALSE(KeyByName(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace spindrel::testing
