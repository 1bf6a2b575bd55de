/*
 * Checks the line toy's intro page, run directly through LineToyIntro on a ToyPc whose scripted
 * host presses keys at virtual times, probes the machine and can end the run at a deadline. The
 * page is expected to switch to text mode, show text equal to the committed file, and then read a
 * line on row 13 until Enter. Keys already waiting count as typed, and the demo's quit keys do
 * nothing here. Backspace and Esc edit the line even after it wraps past column 80. RunPage turns
 * the ProgramExit that ends a run into an exit code.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform.h"
#include "scenes/linetoy/intro_page.h"
#include "tests/support/linetoy_timed_keys.h"

namespace spindrel::testing {
namespace {

// Binary mode keeps the bytes exactly as stored. A missing file fails the test but still returns
// an empty string.
std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> ScreenLines(const Machine& pc) {
  std::vector<std::string> lines;
  std::istringstream in(pc.text().AsText());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the page; nullopt when it returned, else the exit code that ended it.
std::optional<int> RunPage() {
  // A returned page gives nullopt; a ProgramExit, such as the host's deadline, gives its code.
  try {
    LineToyIntro();
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return std::nullopt;
}

// The display starts in mode 13h. The probe at 500 ms expects text mode, the exact page and the
// cursor at zero-based row 12. Enter at 1000 ms lets the page return.
TEST(LineToyIntro, PageMatchesCommittedText) {
  ToyPc t;
  t.pc.SetMode13h();  // as the Mandelbrot scene leaves the display
  t.host.ProbeAt(Ms(500), [](Machine& m) {
    EXPECT_EQ(m.mode(), VideoMode::kText);
    EXPECT_EQ(m.text().AsText(), ReadFileText(SPINDREL_SOURCE_DIR "/tests/data/intro_page.txt"));
    // The line input waits at the start of line 13.
    EXPECT_EQ(m.text().cursorRow(), 12);
    EXPECT_EQ(m.text().cursorCol(), 0);
  });
  t.host.PressAt(Ms(1000), Key("Enter"));
  EXPECT_EQ(RunPage(), std::nullopt);
  EXPECT_GE(t.pc.Now(), Ms(1000));
}

// Every line must fit an 80-column text row.
TEST(LineToyIntro, PageLinesAreTheTableTexts) {
  EXPECT_EQ(kIntroPage[0], "This is the final part of my \"Spindrel\".  It's a bit more");
  EXPECT_EQ(kIntroPage[4].size(), 64u);
  for (std::size_t i : {2u, 6u, 10u}) EXPECT_TRUE(kIntroPage[i].empty()) << i;
  for (std::string_view line : kIntroPage) EXPECT_LE(line.size(), 80u);
}

// Keys waiting when the page starts (the key that ended the scene before
// among them) count as typed; a waiting Enter passes the page at once.
struct WaitingCase {
  // The keys pressed before the page starts.
  std::vector<std::string> keys;
  std::string line13;
};

void PrintTo(const WaitingCase& c, std::ostream* os) {
  for (const std::string& k : c.keys) *os << k << ' ';
}

class LineToyIntroWaiting : public ::testing::TestWithParam<WaitingCase> {};

// With Enter already waiting, the page returns before 1 ms of virtual time. The 2000 ms deadline
// would end the run if Enter were not taken. Afterwards the cursor is on row 13, and no keys are
// left.
TEST_P(LineToyIntroWaiting, TakesWaitingKeysAsTyped) {
  ToyPc t;
  t.host.SetDeadline(Ms(2000));
  for (const std::string& k : GetParam().keys) t.Press(k);
  EXPECT_EQ(RunPage(), std::nullopt);
  EXPECT_LT(t.pc.Now(), Ms(1));
  const auto lines = ScreenLines(t.pc);
  EXPECT_EQ(lines[11], "Press enter to continue...");
  EXPECT_EQ(lines[12], GetParam().line13);
  EXPECT_EQ(lines[13], "");
  EXPECT_EQ(t.pc.text().cursorRow(), 13);
  EXPECT_FALSE(t.pc.keyboard().Waiting());
}

INSTANTIATE_TEST_SUITE_P(LineToyIntroKeys, LineToyIntroWaiting,
                         ::testing::Values(WaitingCase{{"Enter"}, ""}, WaitingCase{{"x", "Enter"}, "x"},
                                           WaitingCase{{"Space", "x", "Enter"}, " x"},
                                           // The demo's quit keys mean nothing here.
                                           WaitingCase{{"Esc", "Enter"}, ""}, WaitingCase{{"Alt-X", "Enter"}, ""},
                                           WaitingCase{{"Ctrl-Q", "Enter"}, ""}, WaitingCase{{"F10", "Enter"}, ""},
                                           WaitingCase{{"F1", "q", "Enter"}, "q"}));

// The ten keys arrive at 200, 300, ..., 1100 ms (ms grows before each use). Returning between 3000
// and 3001 ms shows none of them ended the page.
TEST(LineToyIntro, OnlyEnterContinues) {
  ToyPc t;
  const char* const keys[] = {"a", "Esc", "Alt-X", "Alt-Q", "Ctrl-X", "Ctrl-Q", "F10", "Space", "Tab", "Up"};
  double ms = 100;
  for (const char* k : keys) t.host.PressAt(Ms(ms += 100), Key(k));
  t.host.PressAt(Ms(3000), Key("Enter"));
  EXPECT_EQ(RunPage(), std::nullopt);
  EXPECT_GE(t.pc.Now(), Ms(3000));
  EXPECT_LT(t.pc.Now(), Ms(3001));
}

// With no Enter, only the 5000 ms deadline ends the run.
TEST(LineToyIntro, WithoutEnterThePageKeepsWaiting) {
  ToyPc t;
  t.host.SetDeadline(Ms(5000));
  for (const char* k : {"a", "b", "Esc", "F10"}) t.Press(k);
  EXPECT_EQ(RunPage(), ScriptedHost::kDeadlineExit);
}

// Typed text is echoed on line 13 and edited: Backspace removes the last
// character, Esc the whole line, also when the line has wrapped past column 80.
struct TypingCase {
  std::string name;
  std::vector<std::string> keys;
  std::string line13;
  std::string line14;
};

// One single-character key name per character of `s`.
std::vector<std::string> Chars(const std::string& s) {
  std::vector<std::string> keys;
  for (char c : s) keys.emplace_back(1, c);
  return keys;
}

std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string k82 = std::string(40, 'a') + std::string(40, 'b') + "cd";

void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

class LineToyIntroTyping : public ::testing::TestWithParam<TypingCase> {};

// Keys go in 5 ms apart from 15 ms, with Enter last.
TEST_P(LineToyIntroTyping, EchoesAndEdits) {
  ToyPc t;
  double ms = 10;
  for (const std::string& k : GetParam().keys) t.host.PressAt(Ms(ms += 5), Key(k));
  t.host.PressAt(Ms(ms += 5), Key("Enter"));
  EXPECT_EQ(RunPage(), std::nullopt);
  const auto lines = ScreenLines(t.pc);
  EXPECT_EQ(lines[11], "Press enter to continue...");
  EXPECT_EQ(lines[12], GetParam().line13);
  EXPECT_EQ(lines[13], GetParam().line14);
  EXPECT_EQ(lines[14], "");
}

INSTANTIATE_TEST_SUITE_P(
    LineToyIntroLines, LineToyIntroTyping,
    ::testing::Values(TypingCase{"Plain", Chars("Hello, world!"), "Hello, world!", ""},
                      TypingCase{"Backspace", Cat(Chars("hello"), {"Backspace", "Backspace"}), "hel", ""},
                      TypingCase{"BackspaceOnEmptyLine", Cat({"Backspace", "Backspace"}, Chars("ok")), "ok", ""},
                      TypingCase{"Esc", Cat(Chars("hello"), {"Esc"}), "", ""},
                      TypingCase{"EscThenMore", Cat(Cat(Chars("ab"), {"Esc"}), Chars("cd")), "cd", ""},
                      TypingCase{"Wrapped", Chars(k82), k82.substr(0, 80), "cd"},
                      TypingCase{"BackspaceAcrossWrap", Cat(Chars(k82), {"Backspace", "Backspace", "Backspace"}),
                                 k82.substr(0, 79), ""},
                      TypingCase{"EscAcrossWrap", Cat(Chars(k82), {"Esc"}), "", ""}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace spindrel::testing
