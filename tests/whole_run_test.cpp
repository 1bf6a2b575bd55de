// The built program driven as a user drives it: headless, with a seed, a key
// script, snapshots and the trace.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/support/run_program.h"

namespace spindrel::testing {
namespace {

// Appended to argument strings, so it starts with a space and quotes the key script path as one
// argument.
const std::string kAnswerAll = std::string(" --keys '") + SPINDREL_SOURCE_DIR + "/tests/data/answer_all.keys'";

// Keeps the event text of each "trace <seconds> <event>" line, with six decimals, and skips other
// stderr lines: "trace 12.345678 scene title" gives "scene title". last starts at -1, so the first
// time always passes the order check.
std::vector<std::string> TraceEvents(const std::string& err) {
  std::vector<std::string> events;
  std::istringstream in(err);
  std::string line;
  const std::regex re(R"(trace (\d+\.\d{6}) (.*))");
  std::smatch m;
  double last = -1;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, m, re)) continue;
    const double t = std::stod(m[1]);
    EXPECT_GE(t, last) << "trace times never go back: " << line;
    last = t;
    events.push_back(m[2]);
  }
  return events;
}

TEST(WholeRun, PlaysEverySceneInOrderAndEndsInTextMode) {
  TempDir dir;
  const ProgramResult r = RunSpindrel("--headless --seed 1 --trace --snapshot exit:end.txt" + kAnswerAll, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(TraceEvents(r.err), (std::vector<std::string>{"scene signature", "scene title", "scene one", "scene orbit1",
                                                          "scene three", "scene orbit2", "scene plasma", "scene mandel",
                                                          "scene intro", "scene toy", "scene credits", "exit 0"}));
  // Twenty-five empty rows of text.
  EXPECT_EQ(ReadFileText(dir.path() / "end.txt"), std::string(25, '\n')) << "the start-up text mode, cleared";
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "PLASMA.IMG"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "MANDEL.IMG"));
}

TEST(WholeRun, TheSameSeedAndKeysGiveIdenticalPictures) {
  // Separate directories, so neither run reads an image the other cached.
  TempDir a, b;
  const std::string args =
      "--headless --seed 7 --snapshot orbit2+1s:o.png --snapshot plasma+30s:p.png "
      "--snapshot toy+2s:t.png --until toy+2s" +
      kAnswerAll;
  const ProgramResult ra = RunSpindrel(args, a.path());
  const ProgramResult rb = RunSpindrel(args, b.path());
  ASSERT_EQ(ra.exitCode, 0) << ra.err;
  ASSERT_EQ(rb.exitCode, 0) << rb.err;
  for (const char* f : {"o.png", "p.png", "t.png"}) {
    const std::string pa = ReadFileText(a.path() / f);
    // Non-empty, so two failed reads cannot pass as equal.
    EXPECT_FALSE(pa.empty()) << f;
    EXPECT_EQ(pa, ReadFileText(b.path() / f)) << f;
  }
  EXPECT_EQ(ReadFileText(a.path() / "PLASMA.IMG"), ReadFileText(b.path() / "PLASMA.IMG"));
}

// A quit key at a quit check ends the program there with exit code 0.
struct QuitCase {
  const char* name;
  // Each key is given as a scene name plus a time from that scene's start, then the key name.
  const char* keys;       // --key arguments
  const char* lastScene;  // the last scene the trace shows
  friend void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }
};

class WholeRunQuit : public ::testing::TestWithParam<QuitCase> {};

TEST_P(WholeRunQuit, EndsAtThatPointWithExitCodeZero) {
  TempDir dir;
  const ProgramResult r = RunSpindrel(std::string("--headless --seed 1 --trace ") + GetParam().keys, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto events = TraceEvents(r.err);
  // At least two events, so that indexing from the end stays in range.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], std::string("scene ") + GetParam().lastScene);
  EXPECT_EQ(events.back(), "exit 0");
}

// Each case answers the earlier waits with Space and then sends a quit key in the scene it names.
INSTANTIATE_TEST_SUITE_P(
    QuitChecks, WholeRunQuit,
    ::testing::Values(QuitCase{"SignatureStroke", "--key 'signature+1s Esc'", "signature"},
                      QuitCase{"SignatureWait", "--key 'signature+20s Alt-X'", "signature"},
                      QuitCase{"TitleWait", "--key 'signature+20s Space' --key 'title+5s F10'", "title"},
                      QuitCase{"OrbitOne",
                               "--key 'signature+20s Space' --key 'title+5s Space' --key 'orbit1+1s Ctrl-Q'", "orbit1"},
                      QuitCase{"Plasma",
                               "--key 'signature+20s Space' --key 'title+5s Space' --key 'orbit1+1s Space' "
                               "--key 'orbit2+1s Space' --key 'plasma+0.1s Ctrl-X'",
                               "plasma"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WholeRun, ToyQuitKeysLeadOnToTheCreditsAndTheNormalEnd) {
  TempDir dir;
  // The key script ends with the toy's quit keys; the run goes on to the credits instead of
  // stopping at the toy.
  const ProgramResult r = RunSpindrel("--headless --seed 1 --trace" + kAnswerAll, dir.path());
  const auto events = TraceEvents(r.err);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "scene credits");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(WholeRun, AHeadlessRunWaitingForeverStopsAfterOneHour) {
  TempDir dir;
  const ProgramResult r = RunSpindrel("--headless --seed 1", dir.path());
  // With no keys the demo waits at the signature, and the one-hour limit ends it with code 124.
  EXPECT_EQ(r.exitCode, 124);
  EXPECT_NE(r.err.find("one hour of virtual time"), std::string::npos) << r.err;
}

// No key is given, so the demo waits at the signature for ever: whatever the
// stop time, the run ends, after an hour unless the stop time is counted from
// the start.
struct LimitCase {
  const char* name;
  const char* until;  // --until, or "" for none
  int exitCode;
  const char* exitAt;  // the trace's exit time, whole seconds
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class HeadlessLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(HeadlessLimit, EndsAtTheStopTimeOrAfterOneHour) {
  const LimitCase& c = GetParam();
  TempDir dir;
  std::string args = "--headless --seed 1 --trace";
  if (*c.until != '\0') args += std::string(" --until ") + c.until;
  const ProgramResult r = RunSpindrel(args, dir.path());
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  // Code 124 marks the one-hour limit; when a stop time was also given, the message must name it.
  const bool limited = c.exitCode == 124;
  EXPECT_EQ(r.err.find("spindrel: stopped after one hour of virtual time") != std::string::npos, limited) << r.err;
  if (limited && *c.until != '\0') {
    EXPECT_NE(r.err.find(std::string("before --until ") + c.until), std::string::npos) << r.err;
  }
  // Captures the whole seconds and the exit code of the trace's exit line.
  const std::regex exitLine(R"(trace (\d+)\.\d{6} exit (\d+))");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, exitLine)) << r.err;
  EXPECT_EQ(m[1].str(), c.exitAt);
  EXPECT_EQ(m[2].str(), std::to_string(c.exitCode));
}

// A stop time counted from a scene can pass the hour or never come, and then the hour ends the run
// at 3600. A stop time counted from the start is kept even past the hour, as with 3700s and
// 7200000ms.
INSTANTIATE_TEST_SUITE_P(Limits, HeadlessLimit,
                         ::testing::Values(LimitCase{"NoStopTime", "", 124, "3600"},
                                           LimitCase{"ASceneThatNeverComes", "intro+1s", 124, "3600"},
                                           LimitCase{"PastTheHourFromAScene", "signature+3700s", 124, "3600"},
                                           LimitCase{"FromASceneWithinTheHour", "signature+30s", 0, "30"},
                                           LimitCase{"FromTheStartWithinTheHour", "3599s", 0, "3599"},
                                           LimitCase{"FromTheStartPastTheHourIsHonoured", "3700s", 0, "3700"},
                                           LimitCase{"FromTheStartFarPastTheHour", "7200000ms", 0, "7200"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Virtual seconds from the start of the Mandelbrot scene to the introduction
// page, read from the trace.
double MandelToIntro(const std::string& err) {
  // Uses the last match of each scene; -1 marks a scene that never appeared, and the checks below
  // catch it.
  const std::regex re(R"(trace (\d+\.\d{6}) scene (mandel|intro))");
  double mandel = -1, intro = -1;
  for (std::sregex_iterator it(err.begin(), err.end(), re), end; it != end; ++it) {
    ((*it)[2] == "mandel" ? mandel : intro) = std::stod((*it)[1]);
  }
  EXPECT_GE(mandel, 0) << err;
  EXPECT_GT(intro, mandel) << err;
  return intro - mandel;
}

// A first run renders the Mandelbrot set, a long black pause paced by the
// machine's speed; a second run reads MANDEL.IMG and goes straight on.
TEST(WholeRun, TheFirstRunsRenderingTakesTimeInProportionToTheSpeed) {
  struct Speed {
    const char* name;
    double factor;  // against the 486
  };
  // Set by the 486 entry, which must come first in the list for the other speeds to be scaled
  // against it.
  double pause486 = 0;
  for (const Speed& s : {Speed{"486", 1.0}, Speed{"386", 2.5}, Speed{"pentium", 0.25}}) {
    TempDir dir;
    const std::string args = std::string("--headless --seed 1 --trace --speed ") + s.name + kAnswerAll;
    const ProgramResult first = RunSpindrel(args, dir.path());
    // Same directory, so the second run reads the MANDEL.IMG the first wrote.
    const ProgramResult second = RunSpindrel(args, dir.path());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The difference leaves only the rendering pause, since the other scenes take the same time in
    // both runs.
    const double pause = MandelToIntro(first.err) - MandelToIntro(second.err);
    if (s.factor == 1.0) {
      pause486 = pause;
      EXPECT_GT(pause, 9.0) << "of the order of ten seconds at 486";
      EXPECT_LT(pause, 13.0);
    } else {
      // Within 2%: a 10-second pause at 486 expects 25 ± 0.5 seconds at 386.
      EXPECT_NEAR(pause, pause486 * s.factor, 0.02 * pause486 * s.factor) << s.name;
    }
  }
}

TEST(WholeRun, TheIntroductionPageSaysItsWithOneApostrophe) {
  TempDir dir;
  const ProgramResult r =
      RunSpindrel("--headless --seed 1 --snapshot intro+0.5s:page.txt --until intro+0.5s" + kAnswerAll, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string page = ReadFileText(dir.path() / "page.txt");
  // The first line of the page snapshot, up to its first newline.
  EXPECT_EQ(page.substr(0, page.find('\n')), "This is the final part of my \"Spindrel\".  It's a bit more");
}

TEST(WholeRun, CtrlBreakEndsWith255) {
  TempDir dir;
  const ProgramResult r = RunSpindrel("--headless --seed 1 --key 'signature+1s Ctrl-Break'", dir.path());
  // Ctrl-Break at the signature ends the program with code 255.
  EXPECT_EQ(r.exitCode, 255);
}

}  // namespace
}  // namespace spindrel::testing
