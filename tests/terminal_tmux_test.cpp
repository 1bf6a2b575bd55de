// The program in a real terminal: tmux runs an interactive shell, the test
// types into it with send-keys and reads its files back. Keys typed in the
// terminal enter the BIOS buffer as the window's codes (--save-keys names
// them); every way of ending (the stop time, a quit key, Ctrl-C, SIGTERM,
// SIGHUP, a crash, and Ctrl-Z with fg on the way) leaves `stty -g` as it
// was, the alternate screen left and the cursor shown; without a terminal
// the program says so on one line and writes nothing.
//
// These tests wait for other processes (tmux, the shell, the program) and
// so poll files with a time limit; what they check does not depend on
// timing. They skip when tmux is missing (Debian package tmux).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/shell.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// An interactive shell in a tmux of its own (its own server socket).
class Tmux {
 public:
  explicit Tmux(const fs::path& dir) : dir_(dir), socket_((dir / "tmux.sock").string()) {
    int status = 0;
    Sh("cd '" + dir_.string() + "' && tmux -S '" + socket_ +
           "' -f /dev/null new-session -d -x 100 -y 30 -s t 'env PS1=\"$ \" bash --norc --noprofile -i' 2>&1",
       &status);
    ok_ = status == 0;
  }
  ~Tmux() { Sh("tmux -S '" + socket_ + "' kill-server 2>/dev/null"); }
  bool ok() const { return ok_; }
  // Types `keys` (send-keys' names; a literal line with `literal`).
  void Send(const std::string& keys, bool literal = false) {
    Sh("tmux -S '" + socket_ + "' send-keys -t t " + (literal ? "-l " : "") + keys);
  }
  void Line(const std::string& text) {
    std::string quoted;
    for (char c : text) {
      if (c == '\'') {
        quoted += "'\\''";
      } else {
        quoted += c;
      }
    }
    Send("'" + quoted + "'", true);
    Send("Enter");
  }
  std::string Screen() { return Sh("tmux -S '" + socket_ + "' capture-pane -p -t t"); }
  std::string Format(const std::string& f) {
    return Trimmed(Sh("tmux -S '" + socket_ + "' display -p -t t '" + f + "'"));
  }
  std::string File(const std::string& name) { return ReadFileText(dir_ / name); }
  bool Has(const std::string& name) { return fs::exists(dir_ / name); }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  std::string socket_;
  bool ok_ = false;
};

bool HaveTmux() {
  int status = 0;
  Sh("command -v tmux >/dev/null 2>&1", &status);
  return status == 0;
}

// The program in the terminal, from the shell, with `stty -g` before and
// after and the exit code in files; its trace on stderr into a file, so
// that the test sees when it plays.
std::string Command(const std::string& args) {
  return std::string("(stty -g > before; '") + SPINDREL_BINARY + "' --terminal --seed 1 --trace " + args +
         " 2>err; echo $? > code; stty -g > after)";
}

struct EndCase {
  const char* name;
  const char* args;
  std::function<void(Tmux&)> end;  // after the program plays
  int code;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

void SignalProgram(Tmux& t, const char* signal) {
  Sh("pkill -" + std::string(signal) + " -f -- '^" + std::string(SPINDREL_BINARY) + " --terminal --seed 1 --trace " +
     "--cache-dir " + t.dir().string() + "'");
}

// The program's process is stopped (state T).
bool ProgramStopped(Tmux& t) {
  const std::string state = Sh("ps -o stat= -p \"$(pgrep -f -- '^" + std::string(SPINDREL_BINARY) +
                               " --terminal --seed 1 --trace --cache-dir " + t.dir().string() + "')\"");
  return state.starts_with("T");
}

class TerminalEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(TerminalEnds, PutTheTerminalBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is missing (Debian package tmux)";
  const EndCase& c = GetParam();
  TempDir dir;
  Tmux t(dir.path());
  ASSERT_TRUE(t.ok());
  t.Line(Command(std::string("--cache-dir ") + dir.path().string() + " " + c.args));
  ASSERT_TRUE(WaitFor([&] { return t.File("err").find("scene signature") != std::string::npos; }, 60)) << t.File("err");
  EXPECT_EQ(t.Format("#{alternate_on}"), "1") << "the program plays on the alternate screen";
  EXPECT_EQ(t.Format("#{cursor_flag}"), "0") << "with the cursor hidden";
  c.end(t);
  ASSERT_TRUE(WaitFor([&] { return t.Has("after") && !t.File("after").empty(); }, 60)) << t.File("err");
  EXPECT_EQ(Trimmed(t.File("code")), std::to_string(c.code)) << t.File("err");
  EXPECT_EQ(t.File("after"), t.File("before")) << "stty -g after is what it was before";
  EXPECT_EQ(t.Format("#{alternate_on}"), "0");
  EXPECT_EQ(t.Format("#{cursor_flag}"), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TerminalEnds,
    ::testing::Values(EndCase{"StopTime", "--until 1s", [](Tmux&) {}, 0},
                      EndCase{"QuitKey", "", [](Tmux& t) { t.Send("Escape"); }, 0},
                      EndCase{"CtrlC", "", [](Tmux& t) { t.Send("C-c"); }, 130},
                      EndCase{"Sigterm", "", [](Tmux& t) { SignalProgram(t, "TERM"); }, 143},
                      EndCase{"Sighup", "", [](Tmux& t) { SignalProgram(t, "HUP"); }, 129},
                      EndCase{"Crash", "", [](Tmux& t) { SignalProgram(t, "SEGV"); }, 128 + SIGSEGV},
                      EndCase{"StopAndGoOn", "",
                              [](Tmux& t) {
                                t.Send("C-z");
                                // Stopped: the shell has the terminal back as it was.
                                ASSERT_TRUE(WaitFor([&] { return t.Format("#{alternate_on}") == "0"; }, 30));
                                ASSERT_TRUE(WaitFor([&] { return ProgramStopped(t); }, 30));
                                t.Line("stty -g > during; fg");
                                ASSERT_TRUE(WaitFor([&] { return t.Has("during") && !t.File("during").empty(); }, 30));
                                EXPECT_EQ(t.File("during"), t.File("before"));
                                ASSERT_TRUE(WaitFor([&] { return t.Format("#{alternate_on}") == "1"; }, 30));
                                t.Send("Escape");
                              },
                              0}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Keys sent through tmux enter the BIOS buffer as the window's codes: the
// introduction page's line input takes them all.
TEST(TerminalTmux, KeysArriveAsTheWindowsCodes) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is missing (Debian package tmux)";
  TempDir dir;
  Tmux t(dir.path());
  ASSERT_TRUE(t.ok());
  t.Line(Command("--cache-dir " + dir.path().string() + " --start-at intro --save-keys keys.txt"));
  ASSERT_TRUE(WaitFor([&] { return t.File("err").find("scene intro") != std::string::npos; }, 120)) << t.File("err");
  const std::vector<std::pair<std::string, std::string>> keys = {{"a", "a"},
                                                                 {"A", "A"},
                                                                 {"'!'", "Code-33-2"},
                                                                 {"F1", "F1"},
                                                                 {"F12", "F12"},
                                                                 {"Up", "Up"},
                                                                 {"Home", "Home"},
                                                                 {"PPage", "PgUp"},
                                                                 {"DC", "Del"},
                                                                 {"BSpace", "Backspace"},
                                                                 {"Tab", "Tab"},
                                                                 {"C-b", "Ctrl-B"},
                                                                 {"M-a", "Alt-A"},
                                                                 {"M-1", "Alt-1"},
                                                                 {"S-F3", "Code-0-86"},
                                                                 {"C-Left", "Code-0-115"}};
  // In two goes: the BIOS buffer holds 15 keys; the second once the page's
  // line input has taken the first (it shows "aA!").
  for (std::size_t from : {std::size_t{0}, keys.size() / 2}) {
    const std::size_t to = from == 0 ? keys.size() / 2 : keys.size();
    std::string sent;
    for (std::size_t i = from; i < to; ++i) sent += keys[i].first + " ";
    t.Send(sent);
    ASSERT_TRUE(WaitFor([&] { return t.File("keys.txt").find(keys[to - 1].second) != std::string::npos; }, 30))
        << t.File("keys.txt") << t.Screen();
    if (from == 0) {
      ASSERT_TRUE(WaitFor([&] { return t.Screen().find("aA!") != std::string::npos; }, 30)) << t.Screen();
    }
  }
  t.Send("Enter");   // the toy
  t.Send("Escape");  // the credits
  SignalProgram(t, "TERM");
  ASSERT_TRUE(WaitFor([&] { return t.Has("after") && !t.File("after").empty(); }, 60)) << t.File("err");
  std::vector<std::string> names;
  std::istringstream in(t.File("keys.txt"));
  bool started = false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::string name = line.substr(line.find(' ') + 1);
    // The keys that answered the scenes passed over come first.
    if (name == "a") started = true;
    if (started) names.push_back(name);
  }
  ASSERT_GE(names.size(), keys.size()) << t.File("keys.txt");
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(names[i], keys[i].second) << "key " << keys[i].first;
}

// Without a terminal: one line on stderr, exit 1, nothing on stdout.
TEST(TerminalTmux, WithoutATerminalSaysSo) {
  TempDir dir;
  const ProgramResult files = RunSpindrel("--terminal --seed 1", dir.path());
  EXPECT_EQ(files.exitCode, 1);
  EXPECT_EQ(files.out, "");
  EXPECT_NE(files.err.find("standard input is not a terminal"), std::string::npos) << files.err;
  for (const char* hint : {"--headless", "--record", "ssh -t"}) {
    EXPECT_NE(files.err.find(hint), std::string::npos) << files.err;
  }
  EXPECT_EQ(std::count(files.err.begin(), files.err.end(), '\n'), 1) << files.err;

  // In a terminal, with TERM unset or dumb: the same, and not a byte to the
  // terminal.
  for (const char* term : {"", "dumb"}) {
    int master = -1;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 24;
    const fs::path err = dir.path() / "err";
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::freopen(err.c_str(), "w", stderr);
      if (*term == '\0') {
        unsetenv("TERM");
      } else {
        setenv("TERM", term, 1);
      }
      execl(SPINDREL_BINARY, SPINDREL_BINARY, "--terminal", "--seed", "1", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::string shown;
    char buf[256];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) break;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      shown.append(buf, static_cast<std::size_t>(n));
    }
    close(master);
    EXPECT_EQ(WEXITSTATUS(status), 1) << term;
    EXPECT_EQ(shown, "") << term;
    const std::string said = ReadFileText(err);
    EXPECT_NE(said.find(*term == '\0' ? "TERM is not set" : "TERM is \"dumb\""), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

}  // namespace
}  // namespace spindrel::testing
