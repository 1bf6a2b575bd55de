// The terminal host for real: the program runs in a pseudo-terminal whose
// other end is a terminal emulator (libvterm, answering the program's
// queries), and this measures what only a real run shows:
//
//   spindrel_terminal_pty PROGRAM start    time to the first picture
//   spindrel_terminal_pty PROGRAM cpu      processor time over the whole demo
//                                          (seed 1, every scene answered)
//   spindrel_terminal_pty PROGRAM keys     key to screen: a letter typed on the
//                                          introduction page until the
//                                          terminal shows it, 40 times
//
// Wall-clock figures: quote them with the machine's load (uptime).
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/vterm_screen.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Child {
  pid_t pid = -1;
  int master = -1;
};

Child Start(const std::vector<std::string>& args, int cols, int rows) {
  Child c;
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  c.pid = forkpty(&c.master, nullptr, nullptr, &ws);
  if (c.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return c;
}

// Reads what the program wrote into the terminal (and answers it) until
// `done` or the child ends; false when it ended.
bool Pump(Child& c, spindrel::testing::VtermScreen& screen, const std::function<bool(const std::string&)>& done,
          int timeoutMs = 100) {
  char buf[65536];
  for (;;) {
    pollfd p{c.master, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    const ssize_t n = read(c.master, buf, sizeof buf);
    if (n <= 0) return false;
    const std::string got(buf, static_cast<std::size_t>(n));
    screen.Feed(got);
    const std::string answer = screen.TakeAnswers();
    if (!answer.empty()) [[maybe_unused]]
      ssize_t w = write(c.master, answer.data(), answer.size());
    if (done(got)) return true;
  }
}

int Finish(Child& c, rusage* usage) {
  int status = 0;
  wait4(c.pid, &status, 0, usage);
  close(c.master);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PROGRAM start|cpu|keys\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  const std::string what = argv[2];
  const std::string keys = std::string(SPINDREL_SOURCE_DIR) + "/tests/data/answer_all.keys";
  if (what == "start") {
    std::vector<double> times;
    for (int i = 0; i < 10; ++i) {
      spindrel::testing::VtermScreen screen(80, 30);
      const auto began = Clock::now();
      Child c = Start({program, "--terminal", "--seed", "1", "--until", "1s"}, 80, 30);
      bool seen = false;
      // The first picture ends with its request for an answer.
      Pump(c, screen, [&](const std::string& got) {
        if (!seen && got.find("\x1b[5n") != std::string::npos) {
          seen = true;
          times.push_back(Ms(Clock::now() - began));
        }
        return false;
      });
      Finish(c, nullptr);
    }
    std::sort(times.begin(), times.end());
    std::printf("first picture: median %.1f ms, max %.1f ms (10 starts)\n", times[times.size() / 2], times.back());
  } else if (what == "cpu") {
    spindrel::testing::VtermScreen screen(80, 30);
    const auto began = Clock::now();
    Child c = Start({program, "--terminal", "--seed", "1", "--keys", keys}, 80, 30);
    std::uint64_t bytes = 0;
    while (Pump(c, screen, [&](const std::string& got) {
      bytes += got.size();
      return false;
    })) {
    }
    rusage usage{};
    Finish(c, &usage);
    const double wall = Ms(Clock::now() - began) / 1000.0;
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("whole demo at 80x30: %.1f s, processor %.2f s: %.1f%% of a core; %.0f KB/s written\n", wall, cpu,
                100.0 * cpu / wall, static_cast<double>(bytes) / wall / 1000.0);
  } else if (what == "keys") {
    spindrel::testing::VtermScreen screen(100, 30);
    Child c = Start({program, "--terminal", "--seed", "1", "--start-at", "intro"}, 100, 30);
    auto row = [&](int r) {
      std::string s;
      for (int col = 0; col < 100; ++col) {
        const char32_t ch = screen.CellAt(r, col, spindrel::terminal::ColourMode::kTrue).ch;
        s += ch < 128 ? static_cast<char>(ch) : '?';
      }
      return s;
    };
    auto countX = [&]() {
      int n = 0;
      for (int r = 0; r < 30; ++r) {
        const std::string s = row(r);
        n += static_cast<int>(std::count(s.begin(), s.end(), 'x'));
      }
      return n;
    };
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until) {
      Pump(
          c, screen, [](const std::string&) { return false; }, 50);
      bool page = false;
      for (int r = 0; r < 30; ++r) page = page || row(r).find("Press enter") != std::string::npos;
      if (page) break;
    }
    std::vector<double> times;
    for (int i = 0; i < 40; ++i) {
      const int before = countX();
      const char* key = i % 2 == 0 ? "x" : "\x7f";
      const auto sent = Clock::now();
      [[maybe_unused]] ssize_t w = write(c.master, key, 1);
      Pump(
          c, screen, [&](const std::string&) { return countX() != before; }, 1000);
      times.push_back(Ms(Clock::now() - sent));
      // A pause between keys, off the beat of the refreshes.
      Pump(
          c, screen, [](const std::string&) { return false; }, 37 + i * 7 % 40);
    }
    kill(c.pid, SIGTERM);
    Pump(c, screen, [](const std::string&) { return false; });
    Finish(c, nullptr);
    std::sort(times.begin(), times.end());
    std::printf("key to screen: median %.1f ms, 90%% %.1f ms, max %.1f ms (40 keys)\n", times[times.size() / 2],
                times[times.size() * 9 / 10], times.back());
  }
  return 0;
}
