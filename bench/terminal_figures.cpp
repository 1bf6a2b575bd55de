// The terminal host's figures over the whole demo, on a simulated terminal
// (libvterm) and a virtual wall clock, so that they are the same on every
// machine but for the processor times: this program is the demo's own
// sequencer (src/main.cpp) with this entry instead of the program's.
//
//   spindrel_terminal_figures [--keys FILE]   (default: tests/data/answer_all.keys)
//
// For each case it plays the demo (seed 1) and reports: the time making and
// encoding a picture (mean, max; the only figure that depends on the
// machine), bytes written per second of the clock (mean over the run, the
// busiest second), pictures per second, and how far behind the clock the
// pictures were when the terminal acknowledged them (mean, max).
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/options.h"
#include "app/director.h"
#include "app/files/console_font.h"
#include "app/run.h"
#include "app/session.h"
#include "host/terminal/terminal_host.h"
#include "scenes/program_globals.h"
#include "tests/support/fake_terminal.h"

namespace spindrel::app {
namespace {

// Counts the bytes written in each second of the wall clock.
class CountingIo : public terminal::TerminalIo {
 public:
  explicit CountingIo(testing::FakeTerminal& t) : io_(t), t_(t) {}
  Nanos Now() const override { return io_.Now(); }
  long Write(std::string_view bytes) override {
    const long n = io_.Write(bytes);
    if (n > 0) perSecond[t_.now() / kNanosPerSecond] += static_cast<std::uint64_t>(n);
    return n;
  }
  bool Read(std::string& into) override { return io_.Read(into); }
  void Wait(Nanos until, bool forWrite) override { io_.Wait(until, forWrite); }
  void Size(int& cols, int& rows) override { io_.Size(cols, rows); }
  unsigned TakeEvents() override { return io_.TakeEvents(); }
  void Suspend() override { io_.Suspend(); }

  std::map<Nanos, std::uint64_t> perSecond;

 private:
  testing::FakeTerminalIo io_;
  testing::FakeTerminal& t_;
};

// The host, with the bytes written by each scene.
class SceneBytes : public HostPort {
 public:
  SceneBytes(terminal::TerminalHost& host, testing::FakeTerminal& term) : host_(host), term_(term) {}
  void Refresh(Machine& machine, Nanos now) override { host_.Refresh(machine, now); }
  bool RealTime() const override { return true; }
  Nanos WallNow() const override { return host_.WallNow(); }
  void SceneStarted(Machine& machine, std::string_view name, Nanos now) override {
    Close(now);
    scene_ = std::string(name);
    from_ = now;
    bytesFrom_ = host_.counts().bytes;
    host_.SceneStarted(machine, name, now);
  }
  void Close(Nanos now) {
    if (!scene_.empty() && now > from_) {
      perScene += " " + scene_ + " " +
                  std::to_string(static_cast<long long>(static_cast<double>(host_.counts().bytes - bytesFrom_) /
                                                        (static_cast<double>(now - from_) / 1e9) / 1000.0)) +
                  ",";
    }
  }
  std::string perScene;

 private:
  terminal::TerminalHost& host_;
  testing::FakeTerminal& term_;
  std::string scene_;
  Nanos from_ = 0;
  std::uint64_t bytesFrom_ = 0;
};

struct Case {
  const char* name;
  int cols, rows;
  terminal::ColourMode colours;
  std::int64_t bytesPerSecond;  // 0: a local terminal
};

void Play(const Case& c, const Options& options, const Font8x16& font, DemoProc demo) {
  testing::LinkConfig link;
  link.bytesPerSecond = c.bytesPerSecond;
  if (c.bytesPerSecond != 0) {
    link.delay = 10 * kNanosPerMilli;
    link.buffer = 1 << 20;
  }
  testing::FakeTerminal term(c.cols, c.rows, link);
  auto io = std::make_unique<CountingIo>(term);
  CountingIo& counting = *io;
  terminal::TerminalConfig config;
  config.colours = c.colours;
  terminal::TerminalHost host(std::move(io), config);
  SceneBytes scenes(host, term);
  Director director(scenes, options, nullptr);
  SessionSetup setup;
  setup.font = &font;
  ResetProgramGlobals();  // every case plays the demo from its start
  const Nanos start = term.now();
  Nanos end = 0;
  setup.atEnd = [&end](const Machine& machine) { end = machine.Now(); };
  PlaySession(director, scenes, options, setup, demo);
  scenes.Close(end);
  const double seconds = static_cast<double>(term.now() - start) / 1e9;
  const terminal::TerminalCounts& n = host.counts();
  std::uint64_t busiest = 0;
  for (const auto& [second, bytes] : counting.perSecond) busiest = std::max(busiest, bytes);
  std::printf(
      "%-28s %7.1f s  make+encode mean %.3f ms max %.3f ms  bytes/s mean %.0f KB busiest %.0f KB  "
      "pictures/s %.1f  behind mean %.0f ms max %.0f ms\n",
      c.name, seconds, static_cast<double>(n.makeSum) / static_cast<double>(std::max<std::uint64_t>(1, n.made)) / 1e6,
      static_cast<double>(n.makeMax) / 1e6, static_cast<double>(n.bytes) / seconds / 1000.0,
      static_cast<double>(busiest) / 1000.0, static_cast<double>(n.pictures) / seconds,
      static_cast<double>(n.lagSum) / static_cast<double>(std::max<std::uint64_t>(1, n.answered)) / 1e6,
      static_cast<double>(n.maxLag) / 1e6);
  std::printf("  KB/s by scene:%s\n", scenes.perScene.c_str());
  std::fflush(stdout);
}

}  // namespace

int RunProgram(int argc, char** argv, DemoProc demo, DemoProc /*reset*/) {
  std::string keys = std::string(SPINDREL_SOURCE_DIR) + "/tests/data/answer_all.keys";
  if (argc == 3 && std::string(argv[1]) == "--keys") keys = argv[2];
  std::vector<std::string> args = {"spindrel_terminal_figures", "--seed", "1", "--keys", keys};
  std::vector<char*> argvs;
  for (std::string& a : args) argvs.push_back(a.data());
  Options options;
  std::string error;
  if (!ParseCommandLine(static_cast<int>(argvs.size()), argvs.data(), options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  Font8x16 font{};
  if (!LoadSystemFont("", font, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  using terminal::ColourMode;
  for (const Case& c :
       {Case{"160x60 truecolor", 160, 60, ColourMode::kTrue, 0}, Case{"80x30 truecolor", 80, 30, ColourMode::kTrue, 0},
        Case{"80x30 256 colours", 80, 30, ColourMode::k256, 0},
        Case{"80x30 truecolor 250 KB/s", 80, 30, ColourMode::kTrue, 250000},
        Case{"80x30 256 colours 250 KB/s", 80, 30, ColourMode::k256, 250000}}) {
    Play(c, options, font, demo);
  }
  return 0;
}

}  // namespace spindrel::app
