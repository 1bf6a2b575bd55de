// The whole program under random key scripts: for each seed a script of
// random keys (every key a script can name, quit keys and Ctrl-Break now and
// then) at random moments, run headless up to a stop time. Every run must end
// the way the program can end: 0 at a quit key, the demo's end or the stop
// time, 255 after Ctrl-Break; never the headless limit, never a run-time
// error, never a partial cache file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/when.h"
#include "tests/support/run_program.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;

struct Script {
  std::string text;
  bool hasBreak = false;
  int untilSeconds = 0;
};

std::string RandomKeyName(std::mt19937& rng) {
  static const std::vector<std::string> kNamed = {"Space", "Enter", "Tab", "Backspace", "Up",   "Down", "Left",
                                                  "Right", "Home",  "End", "PgUp",      "PgDn", "Ins",  "Del",
                                                  "F11",   "F12",   "F1",  "F5",        "F9"};
  static const std::vector<std::string> kQuit = {"Esc", "Ctrl-Q", "Ctrl-X", "Alt-Q", "Alt-X", "F10"};
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const int kind = pick(1000);
  if (kind < 4) return kQuit[pick(static_cast<int>(kQuit.size()))];  // rare, so that runs get far
  if (kind < 600) return kNamed[pick(static_cast<int>(kNamed.size()))];
  if (kind < 630) return std::string("Ctrl-") + static_cast<char>('A' + pick(26));
  if (kind < 660) {
    const int c = pick(36);
    return std::string("Alt-") + static_cast<char>(c < 26 ? 'A' + c : '0' + (c - 26));
  }
  if (kind < 760) {
    std::string text = "\"";
    for (int n = 1 + pick(12); n > 0; --n) {
      char c = static_cast<char>(32 + pick(95));
      if (c == '"') c = '\'';
      text += c;
    }
    return text + "\"";
  }
  char c = static_cast<char>(33 + pick(94));  // a printable character but a blank
  if (c == '"' || c == '#') c = 'x';
  return std::string(1, c);
}

// About one key line every two seconds; the stop time between one and ten
// minutes; a time absolute or relative to a scene.
Script RandomScript(std::uint32_t seed) {
  std::mt19937 rng(seed);
  Script s;
  s.untilSeconds = std::uniform_int_distribution<int>(60, 600)(rng);
  const int lines = s.untilSeconds / 2;
  std::ostringstream out;
  for (int i = 0; i < lines; ++i) {
    const int ms = std::uniform_int_distribution<int>(0, s.untilSeconds * 1000)(rng);
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
      const auto& scene =
          app::kSceneNames[std::uniform_int_distribution<std::size_t>(0, std::size(app::kSceneNames) - 1)(rng)];
      out << scene << "+" << ms / 10 << "ms";
    } else {
      out << ms << "ms";
    }
    for (int k = std::uniform_int_distribution<int>(1, 3)(rng); k > 0; --k) {
      if (std::uniform_int_distribution<int>(0, 999)(rng) == 0) {
        out << " Ctrl-Break";
        s.hasBreak = true;
      } else {
        out << " " << RandomKeyName(rng);
      }
    }
    out << "\n";
  }
  s.text = out.str();
  return s;
}

struct TraceLine {
  double seconds;
  std::string event;
};

std::vector<TraceLine> Trace(const std::string& err) {
  std::vector<TraceLine> lines;
  std::istringstream in(err);
  std::string line;
  const std::regex re(R"(trace (\d+\.\d{6}) (.*))");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, re)) lines.push_back({std::stod(m[1]), m[2]});
  }
  return lines;
}

class SoakProgram : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SoakProgram, RandomKeysEndWithAValidExitCode) {
  const std::uint32_t seed = GetParam();
  const Script script = RandomScript(seed);
  TempDir dir;
  std::ofstream(dir.path() / "random.keys") << script.text;
  const ProgramResult r = RunSpindrel("--headless --trace --seed " + std::to_string(seed) +
                                          " --keys random.keys --until " + std::to_string(script.untilSeconds) + "s",
                                      dir.path());
  SCOPED_TRACE("seed " + std::to_string(seed) + ", stop at " + std::to_string(script.untilSeconds) + "s, script:\n" +
               script.text);
  if (script.hasBreak) {
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 255) << r.exitCode << "\n" << r.err;
  } else {
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  EXPECT_EQ(r.out, "") << "no run-time error report";

  // The scenes in the demo's order, then the exit line with the exit code,
  // all by the stop time.
  const std::vector<TraceLine> trace = Trace(r.err);
  ASSERT_GE(trace.size(), 2u) << r.err;
  EXPECT_EQ(trace.back().event, "exit " + std::to_string(r.exitCode));
  // (The stop is noticed at the first sync point at or after it.)
  EXPECT_LE(trace.back().seconds, script.untilSeconds + 0.1);
  std::size_t next = 0;
  for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
    ASSERT_EQ(trace[i].event.rfind("scene ", 0), 0u) << trace[i].event;
    const std::string scene = trace[i].event.substr(6);
    while (next < std::size(app::kSceneNames) && app::kSceneNames[next] != scene) ++next;
    ASSERT_LT(next, std::size(app::kSceneNames)) << "scene out of order: " << scene;
    ++next;
  }

  // Nothing in the directory but the script and complete cache files.
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name == "random.keys") continue;
    EXPECT_TRUE(name == "PLASMA.IMG" || name == "MANDEL.IMG") << "left behind: " << name;
    EXPECT_EQ(e.file_size(), 64000u) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakProgram, ::testing::Range(1u, 41u));

}  // namespace
}  // namespace spindrel::testing
