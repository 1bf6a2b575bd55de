// --save-keys: every key that entered the keyboard buffer, at its exact
// virtual time, as a key script that replays the session.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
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

// A saved session edited by hand, as people do, then replayed: what an
// editor may do to it changes nothing; a mistake is refused with its line
// before anything runs; nothing hangs.
TEST(SaveKeys, AHandEditedSessionReplaysOrNamesItsMistake) {
  TempDir a;
  const ProgramResult ra =
      RunSpindrel("--headless --seed 5 --trace --keys '" + kAnswers +
                      "' --key 'intro+0.5s \"# not a comment\"' --key 'toy+0.5s F8 x' --save-keys session.keys "
                      "--until toy+2s",
                  a.path());
  ASSERT_EQ(ra.exitCode, 0) << ra.err;
  const std::string saved = ReadFileText(a.path() / "session.keys");
  std::vector<std::string> lines;
  for (std::istringstream in(saved); !in.eof();) {
    std::string line;
    if (std::getline(in, line)) lines.push_back(line);
  }
  auto joined = [](const std::vector<std::string>& ls, const std::string& end) {
    std::string text;
    for (const std::string& l : ls) text += l + end;
    return text;
  };
  auto keyLines = [&] {
    std::vector<std::string> kept;
    for (const std::string& l : lines) {
      if (!l.starts_with("#")) kept.push_back(l);
    }
    return kept;
  };
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = saved;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // The number of the line holding `part`, as an error names it.
  auto lineOf = [&](const std::string& part) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(part) != std::string::npos) return "session.keys:" + std::to_string(i + 1) + ": ";
    }
    return std::string("not found");
  };
  struct Case {
    const char* name;
    std::string text;
    int exitCode;
    std::string message;  // for a refusal
  };
  // The last line first (lines of one time keep their order: keys given at
  // one moment are typed in the order written).
  std::vector<std::string> moved = keyLines();
  std::rotate(moved.rbegin(), moved.rbegin() + 1, moved.rend());
  std::vector<std::string> tabbed;
  for (std::string l : keyLines()) tabbed.push_back("\t " + l.replace(l.find(' '), 1, " \t "));
  const std::string lastKeys = keyLines().back();
  const Case cases[] = {
      {"as saved", saved, 0, ""},
      {"Windows line ends", joined(lines, "\r\n"), 0, ""},
      {"a byte order mark", "\xEF\xBB\xBF" + saved, 0, ""},
      {"the comments taken out", joined(keyLines(), "\n"), 0, ""},
      {"the last line moved first", joined(moved, "\n"), 0, ""},
      {"tabs and blanks", joined(tabbed, "\n"), 0, ""},
      {"no newline at the end", saved.substr(0, saved.size() - 1), 0, ""},
      {"a key misspelt", replaced(" Enter", " Entre"), 2, lineOf(" Enter") + "unknown key \"Entre\""},
      {"a time without its unit", replaced("s Enter", " Enter"), 2, lineOf(" Enter") + "bad time"},
      {"cut in the middle of a line", saved.substr(0, saved.find(lastKeys) + lastKeys.size() - 1), 2, lineOf(lastKeys)},
      {"binary bytes added", saved + std::string("\x00\xff\xfe 1s\n", 6), 2,
       "session.keys:" + std::to_string(lines.size() + 1) + ": "},
      {"a text added without its closing quote", saved + "120s \"abc\n", 2,
       "session.keys:" + std::to_string(lines.size() + 1) + ": unterminated \"text\""},
      // Nothing left: the demo waits at the signature until the hour is up.
      {"emptied", "", 124, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir b;
    std::ofstream(b.path() / "session.keys", std::ios::binary) << c.text;
    const ProgramResult rb = RunSpindrel("--headless --seed 5 --trace --keys session.keys", b.path());
    EXPECT_EQ(rb.exitCode, c.exitCode) << rb.err;
    if (c.exitCode == 0) {
      EXPECT_EQ(TraceLines(rb.err), TraceLines(ra.err));
    }
    if (c.exitCode == 2) {
      EXPECT_NE(rb.err.find("spindrel: " + c.message), std::string::npos) << rb.err;
      EXPECT_EQ(rb.err.find("trace "), std::string::npos) << "nothing ran";
    }
  }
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
