// --save-keys: every key that entered the keyboard buffer, at its exact
// virtual time, as a key script that replays the session.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "app/cli/key_script.h"
#include "app/cli/saved_keys.h"
#include "core/keys.h"
#include "tests/support/run_program.h"

namespace spindrel::testing {
namespace {

const std::string kAnswers = std::string(SPINDREL_SOURCE_DIR) + "/tests/data/answer_all.keys";

std::string SeedOf(const std::string& saved) {
  std::smatch m;
  const std::regex re("# seed (\\d+)\n");
  return std::regex_search(saved, m, re) ? m[1].str() : "";
}

TEST(KeyScriptNames, EveryCodeTheKeyboardGivesReadsBackExactly) {
  for (int ch = 0; ch < 256; ++ch) {
    for (int scan = 0; scan < 256; ++scan) {
      const KeyStroke key{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(scan)};
      const std::string name = KeyName(key);
      std::vector<app::ScriptLine> lines;
      std::string error;
      ASSERT_TRUE(app::ParseKeyScriptLine("1s " + name, "t", lines, error)) << name << ": " << error;
      ASSERT_EQ(lines.size(), 1u);
      ASSERT_EQ(lines[0].keys.size(), 1u) << name;
      EXPECT_EQ(lines[0].keys[0].key.ch, ch) << name;
      EXPECT_EQ(lines[0].keys[0].key.scan, scan) << name;
    }
  }
}

TEST(KeyScriptNames, PlainNamesWhereThereAreSome) {
  struct Case {
    KeyStroke key;
    const char* name;
  };
  for (const Case& c :
       {Case{{' ', 57}, "Space"}, Case{{13, 28}, "Enter"}, Case{{'a', 30}, "a"}, Case{{'A', 30}, "A"},
        Case{{0, 59}, "F1"}, Case{{0, 45}, "Alt-X"}, Case{{17, 16}, "Ctrl-Q"}, Case{{0, 84}, "Code-0-84"},
        Case{{'#', 4}, "Code-35-4"}, Case{{'"', 40}, "Code-34-40"}, Case{{'7', 71}, "Code-55-71"}}) {
    EXPECT_EQ(KeyName(c.key), c.name);
  }
}

TEST(KeyScriptTimes, NanosecondsAndStopLinesReadBack) {
  std::vector<app::ScriptLine> lines;
  std::string error;
  ASSERT_TRUE(app::ParseKeyScript("12.345678901s Space\n0.000000001s Code-0-84\n99.5s stop\n", "t", lines, error))
      << error;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].when.offset, 12'345'678'901);
  EXPECT_EQ(lines[1].when.offset, 1);
  EXPECT_TRUE(lines[2].stop);
  EXPECT_TRUE(lines[2].keys.empty());
  EXPECT_EQ(app::FormatKeyTime(12'345'678'901), "12.345678901s");
  EXPECT_EQ(app::FormatKeyTime(7), "0.000000007s");
  for (const char* bad : {"1s stop Space", "1s Space stop", "1s Code-256-0", "1s Code-1", "1s Code-1-2-3"}) {
    lines.clear();
    EXPECT_FALSE(app::ParseKeyScriptLine(bad, "t", lines, error)) << bad;
  }
}

// A headless session with scripted keys (the toy's palettes, which draw
// random numbers, and keys typed ahead) is saved and replayed in a fresh
// folder: the same trace, times included, and the same picture at the end.
TEST(SaveKeys, AHeadlessSessionReplaysRefreshForRefresh) {
  TempDir a, b;
  const ProgramResult ra = RunSpindrel("--headless --seed 5 --trace --keys '" + kAnswers +
                                           "' --key 'toy+0.5s F8 x' --key 'toy+1s F9 F10' --key 'toy+2.5s \"ahead\"' "
                                           "--snapshot exit:end.png --save-keys session.keys --until toy+2.9s",
                                       a.path());
  ASSERT_EQ(ra.exitCode, 0) << ra.err;
  const std::string saved = ReadFileText(a.path() / "session.keys");
  EXPECT_EQ(SeedOf(saved), "5") << saved;
  EXPECT_NE(saved.find("# speed 486\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("s F8\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find(" stop\n"), std::string::npos) << "the stop time ends the replay too: " << saved;
  std::filesystem::copy_file(a.path() / "session.keys", b.path() / "session.keys");
  const ProgramResult rb =
      RunSpindrel("--headless --seed 5 --speed 486 --trace --keys session.keys --snapshot exit:end.png", b.path());
  ASSERT_EQ(rb.exitCode, 0) << rb.err;
  EXPECT_EQ(TraceLines(ra.err), TraceLines(rb.err));
  EXPECT_EQ(TraceLines(ra.err).size(), 11u) << ra.err;
  EXPECT_EQ(ReadFileText(a.path() / "end.png"), ReadFileText(b.path() / "end.png"));
}

TEST(SaveKeys, ARunWithoutASeedNamesTheOneItTook) {
  TempDir dir;
  const ProgramResult r =
      RunSpindrel("--headless --key '1s Esc' --save-keys k.keys --snapshot exit:end.png", dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string saved = ReadFileText(dir.path() / "k.keys");
  const std::string seed = SeedOf(saved);
  ASSERT_FALSE(seed.empty()) << saved;
  EXPECT_NE(saved.find("1.000000000s Esc\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("# ended at "), std::string::npos) << saved;
}

TEST(SaveKeys, AnUnwritableFileIsRefusedBeforeTheRun) {
  TempDir dir;
  const ProgramResult r = RunSpindrel("--headless --until 1s --save-keys no/such/k.keys", dir.path());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("cannot save keys to \"no/such/k.keys\""), std::string::npos) << r.err;
}

// A session in the toy ended by SIGTERM: the file is complete, ends with a
// stop line at the moment the signal was noticed, and replays to it.
TEST(SaveKeys, ASessionEndedBySigtermReplaysToTheSameMoment) {
  TempDir a, b;
  const std::string answers = std::string(SPINDREL_SOURCE_DIR) + "/tests/data/answer_all.keys";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(a.path().c_str()) != 0) ::_exit(120);
    const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    // The toy is never left: the run goes on (an hour of virtual time at
    // the pentium's speed) until the signal.
    ::execl(SPINDREL_BINARY, SPINDREL_BINARY, "--headless", "--seed", "9", "--speed", "pentium", "--trace", "--key",
            "signature+20s Space", "--key", "title+5s Space", "--key", "orbit1+1s Space", "--key", "orbit2+1s Space",
            "--key", "plasma+45s Space", "--key", "intro+1s Enter", "--key", "toy+0.2s F6", "--save-keys", "k.keys",
            "--snapshot", "exit:end.png", static_cast<char*>(nullptr));
    ::_exit(121);
  }
  // Once the toy has its palette, the signal.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ReadFileText(a.path() / "k.keys").find(" F6\n") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << ReadFileText(a.path() / "err.txt");
  const std::string saved = ReadFileText(a.path() / "k.keys");
  EXPECT_NE(saved.find("SIGTERM"), std::string::npos) << saved;
  ASSERT_TRUE(saved.ends_with(" stop\n")) << saved;

  std::filesystem::copy_file(a.path() / "k.keys", b.path() / "k.keys");
  const ProgramResult rb =
      RunSpindrel("--headless --seed 9 --speed pentium --trace --keys k.keys --snapshot exit:end.png", b.path());
  ASSERT_EQ(rb.exitCode, 0) << rb.err;
  std::vector<std::string> original = TraceLines(ReadFileText(a.path() / "err.txt"));
  std::vector<std::string> replay = TraceLines(rb.err);
  ASSERT_FALSE(original.empty());
  ASSERT_FALSE(replay.empty());
  EXPECT_TRUE(original.back().ends_with(" exit 143")) << original.back();
  // The same moments; only the exit code differs (the replay ends at its stop line).
  original.back().resize(original.back().size() - 3);
  replay.back().resize(replay.back().size() - 1);
  EXPECT_EQ(original, replay);
  EXPECT_EQ(ReadFileText(a.path() / "end.png"), ReadFileText(b.path() / "end.png"));
}

}  // namespace
}  // namespace spindrel::testing
