/*
 * Checks the command-line parser two ways: by running the built program through RunSpindrel in a
 * temporary directory and reading its exit code and output, and by calling app::ParseCommandLine
 * directly through the local Parse helper. The program's own command line and the page's (kPage,
 * made from URL parameters) are tested side by side. The page refuses options it cannot use,
 * refuses a repeated parameter and words its errors with its parameter names, while the program
 * keeps the last value of a repeated option. The key-script parser is tested on its own for times,
 * keys, quoted text and line-numbered errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/key_script.h"
#include "app/cli/options.h"
#include "tests/support/run_program.h"

namespace spindrel::testing {
namespace {

// Each name only has to appear somewhere in stdout as a substring, so this proves the help text
// mentions the option, not what it says about it; exit code 0 shows --help is not treated as a
// usage error.
TEST(CommandLine, HelpListsEveryOption) {
  TempDir dir;
  const ProgramResult r = RunSpindrel("--help", dir.path());
  EXPECT_EQ(r.exitCode, 0);
  for (const char* opt :
       {"--headless", "--keys",       "--key",   "--seed",    "--speed", "--snapshot",   "--trace",
        "--until",    "--fullscreen", "--scale", "--filter",  "--look",  "--aspect",     "--vsync",
        "--renderer", "--font",       "--help",  "--version", "--stats", "--record-fps", "--record-quality"}) {
    // Streaming the option name makes a failure say which option the help text lacks.
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
  }
}

// One bad command line per case; message is a fragment that must appear somewhere in stderr, and
// name becomes the test's suffix.
struct UsageCase {
  const char* name;
  std::string args;
  std::string message;  // part of the error on stderr
};
// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CommandLineError : public ::testing::TestWithParam<UsageCase> {};

// Exit code 2 is the usage-error code every case here must end with.
TEST_P(CommandLineError, IsReportedBeforeAnythingRunsWithExitCode2) {
  TempDir dir;
  // Every case runs with --headless --trace in front, so anything the program ran would leave
  // trace lines on stderr; the last check relies on that.
  const ProgramResult r = RunSpindrel("--headless --trace " + GetParam().args, dir.path());
  EXPECT_EQ(r.exitCode, 2);
  // On failure the whole of stderr is printed, to show what was reported instead.
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  // No "trace " line proves the error was found before any scene or step started.
  EXPECT_EQ(r.err.find("trace "), std::string::npos) << "nothing ran";
}

// The last lambda turns each case's name into the test name, so names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineError,
    ::testing::Values(
        UsageCase{"UnknownOption", "--colour", "unknown option \"--colour\""},
        UsageCase{"MissingValue", "--seed", "--seed needs a value"},
        UsageCase{"BadSeed", "--seed x1", "--seed: expected a number"},
        UsageCase{"BadSpeed", "--speed fast", "--speed: expected"},
        UsageCase{"BadKeyLine", "--key '1s Esc' --key '2s Blorp'", "--key #2: unknown key \"Blorp\""},
        UsageCase{"BadTime", "--key 'soon Esc'", "--key #1: unknown scene \"soon\""},
        UsageCase{"BadSnapshot", "--snapshot 1s:pic.bmp", "must end in .png or .txt"},
        UsageCase{"UnwritableSnapshot", "--snapshot 1s:/nonexistent/dir/pic.png",
                  "cannot write snapshot \"/nonexistent/dir/pic.png\""},
        UsageCase{"MissingKeysFile", "--keys nothere.keys", "cannot read \"nothere.keys\""},
        UsageCase{"BadRenderer", "--renderer opengl", "--renderer: expected auto, gpu or surface, not \"opengl\""},
        UsageCase{"EmptyRenderer", "--renderer=", "--renderer: expected auto, gpu or surface, not \"\""},
        UsageCase{"MissingRenderer", "--renderer", "--renderer needs a value"},
        UsageCase{"BadRecordFps", "--record v.mp4 --record-fps 29.97",
                  "--record-fps: expected refresh, frames a second"},
        UsageCase{"RecordFpsWithoutVideo", "--record g.gif --record-fps 30",
                  "--record-fps needs --record with a video"},
        UsageCase{"RecordFpsAlone", "--record-fps refresh", "--record-fps needs --record with a video"},
        UsageCase{"BadRecordQuality", "--record v.mp4 --record-quality best",
                  "--record-quality: expected lossless or visual, not \"best\""},
        UsageCase{"RecordQualityNotMp4", "--record v.mkv --record-quality visual", "--record-quality applies to .mp4"},
        UsageCase{"StatsTakesNoValue", "--stats=yes", "--stats takes no value"},
        UsageCase{"BadLook", "--look tv", "--look: expected sharp, crt or crt-mask, not \"tv\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Kept apart because these cases depend on the --headless prefix: TerminalAndHeadless needs it to
// clash, and ColorsWithoutTerminal and BadColors still run alongside it.
INSTANTIATE_TEST_SUITE_P(
    Terminal, CommandLineError,
    ::testing::Values(UsageCase{"TerminalAndHeadless", "--terminal", "--terminal and --headless do not go together"},
                      UsageCase{"ColorsWithoutTerminal", "--colors 256", "--colors needs --terminal"},
                      UsageCase{"BadColors", "--terminal --colors 8",
                                "--colors: expected truecolor, 256 or 16, not \"8\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Parses `args` as the program's command line (or the page's).
bool Parse(std::vector<std::string> args, app::Options& o, std::string& error,
           app::CommandLine kind = app::CommandLine::kProgram) {
  // A program name is put first because ParseCommandLine reads argv as main gets it, with argv[0]
  // not an option.
  args.insert(args.begin(), "spindrel");
  std::vector<char*> argv;
  // data() gives writable pointers into the strings of args, which is taken by value so they stay
  // alive and unmoved until the call returns; args must not grow after this loop.
  for (std::string& w : args) argv.push_back(w.data());
  return app::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), o, error, kind);
}

// Covers the default with no arguments, both the spaced and the = form, and a repeated option
// where the last value wins.
TEST(CommandLine, RendererTakesAutoGpuOrSurfaceAndDefaultsToAuto) {
  struct Case {
    std::vector<std::string> args;
    std::string renderer;
  };
  const Case cases[] = {
      {{}, "auto"},
      {{"--renderer", "gpu"}, "gpu"},
      {{"--renderer=surface"}, "surface"},
      {{"--renderer", "surface", "--renderer", "auto"}, "auto"},
  };
  for (const Case& c : cases) {
    app::Options o;
    std::string error;
    ASSERT_TRUE(Parse(c.args, o, error)) << error;
    EXPECT_EQ(o.renderer, c.renderer);
  }
}

// The page's command line (made from its URL parameters) takes what a page
// can use and refuses the rest, naming the page's own parameters.
TEST(CommandLine, ThePageRefusesOptionsItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  // The accepted cases are options that have a page parameter; the refused ones are program-only
  // options, in both spaced and = forms.
  const Case cases[] = {
      {{"--trace", "--seed", "7", "--speed", "pentium", "--headless", "--until", "plasma+1s"}, true},
      {{"--key", "1s Space"}, true},
      {{"--start-at", "plasma"}, true},
      {{"--frame-hashes", "/frame.hashes"}, true},
      {{"--record", "x.gif"}, false},
      {{"--cache-dir", "/tmp"}, false},
      {{"--save-keys=k.keys"}, false},
      {{"--snapshot", "1s:a.png"}, false},
      {{"--fullscreen"}, false},
      {{"--version"}, false},
  };
  for (const Case& c : cases) {
    app::Options o;
    std::string error;
    const bool ok = Parse(c.args, o, error, app::CommandLine::kPage);
    EXPECT_EQ(ok, c.ok) << c.args[0] << ": " << error;
    if (!c.ok) {
      // For "--save-keys=k.keys" the part before '=' is looked for; with no '=', find gives npos
      // and substr keeps the whole argument.
      EXPECT_NE(error.find(c.args[0].substr(0, c.args[0].find('='))), std::string::npos) << error;
      // Every refusal also lists the parameters the page does take.
      EXPECT_NE(error.find("seed=, speed=, keys=, fast=1, until= and start="), std::string::npos) << error;
    }
  }
}

// What the page's hostile URLs become: each parameter once, fast= 0 or 1
// (each fast= value comes as --fast=VALUE).
TEST(CommandLine, ThePageRefusesARepeatedParameterAndAFastOtherThan0Or1) {
  struct Case {
    std::vector<std::string> args;
    // nullptr marks a case that must be accepted; otherwise the text is a fragment of the expected
    // error.
    const char* message;  // nullptr: accepted
    // Checked only on success: fast=1 and --headless set it, fast=0 leaves it false.
    bool headless = false;
  };
  const Case cases[] = {
      {{"--fast=1"}, nullptr, true},
      {{"--fast=0"}, nullptr, false},
      {{"--headless"}, nullptr, true},
      {{"--fast=1", "--fast=1"}, "the parameter fast= is given more than once"},
      {{"--fast=0", "--fast=1"}, "the parameter fast= is given more than once"},
      {{"--fast=yes"}, "fast= takes 0 or 1, not \"yes\""},
      {{"--fast="}, "fast= takes 0 or 1, not \"\""},
      {{"--fast"}, "fast= takes 0 or 1, not \"\""},
      {{"--start-at", "toy", "--start-at", "toy"}, "the parameter start= is given more than once"},
      {{"--seed", "1", "--seed", "2"}, "the parameter seed= is given more than once"},
      {{"--speed", "386", "--speed", "386"}, "the parameter speed= is given more than once"},
      {{"--until", "1s", "--until", "2s"}, "the parameter until= is given more than once"},
      {{"--keys", "/dev/null", "--keys", "/dev/null"}, "the parameter keys= is given more than once"},
      {{"--seed", "99999999999999999999999"}, "seed=: expected a number 0..4294967295"},
      {{"--speed", "99999999999999999999999"}, "speed=: expected 386, 486, pentium, max"},
      {{"--until", "99999999999999999999999s"}, "until=: bad time"},
      {{"--seed", "\xef\xbf\xbd"}, "seed=: expected a number"},
      // A terminal's control sequence in a value is shown, not obeyed.
      {{"--until", "\x1b[2J\x1b]0;title\x07"}, "until=: bad time \"\\x1b[2J\\x1b]0;title\\x07\""},
  };
  for (const Case& c : cases) {
    // Each case follows --trace, which the page accepts, so a refusal comes from the case's own
    // arguments.
    std::vector<std::string> args = {"--trace"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    app::Options o;
    std::string error;
    const bool ok = Parse(args, o, error, app::CommandLine::kPage);
    EXPECT_EQ(ok, c.message == nullptr) << c.args[0] << ": " << error;
    if (c.message != nullptr) {
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    if (ok) {
      EXPECT_EQ(o.headless, c.headless) << c.args[0];
    }
  }
}

// The counterpart of the page's repeat check: here the second --seed wins (2) and a repeated flag
// is no error.
TEST(CommandLine, TheProgramsOwnCommandLineStillTakesARepeatedOptionsLastValue) {
  app::Options o;
  std::string error;
  ASSERT_TRUE(Parse({"--seed", "1", "--seed", "2", "--headless", "--headless"}, o, error)) << error;
  EXPECT_EQ(o.seed, 2u);
}

// The page's messages name its URL parameters, not the options they stand for.
TEST(CommandLine, ThePagesMessagesNameItsParameters) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the whole message
  };
  // The page's messages are compared whole, including the list of scene names.
  const Case cases[] = {
      {{"--start-at", "nowhere"},
       "start=: unknown scene \"nowhere\" (scenes: signature title one orbit1 three orbit2 plasma mandel intro toy "
       "credits)"},
      {{"--until", "soon"},
       "until=: unknown scene \"soon\" (scenes: signature title one orbit1 three orbit2 plasma "
       "mandel intro toy credits)"},
      {{"--seed", "x1"}, "seed=: expected a number 0..4294967295, not \"x1\""},
      {{"--speed"}, "speed= needs a value"},
      {{"--headless=1"}, "fast=1 takes no value"},
  };
  for (const Case& c : cases) {
    app::Options page;
    std::string error;
    EXPECT_FALSE(Parse(c.args, page, error, app::CommandLine::kPage));
    EXPECT_EQ(error, c.message);
    // The program's own command line keeps the option's name.
    app::Options program;
    std::string programError;
    EXPECT_FALSE(Parse(c.args, program, programError));
    // The program's message starts with the option itself, e.g. "--headless" for "--headless=1",
    // whose page message names fast=1 instead.
    EXPECT_TRUE(programError.starts_with(c.args[0].substr(0, c.args[0].find('=')))) << programError;
  }
}

TEST(CommandLine, AKeysFileErrorNamesItsLine) {
  TempDir dir;
  // The bad key sits on the file's fourth line, counting the comment and the blank line, so
  // reported line numbers are the file's own lines.
  std::ofstream(dir.path() / "bad.keys") << "# comment\n1s Esc\n\n2.5s F13\n";
  // bad.keys is a relative name and resolves in dir, the directory RunSpindrel runs the program
  // in.
  const ProgramResult r = RunSpindrel("--headless --keys bad.keys", dir.path());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("bad.keys:4: unknown key \"F13\""), std::string::npos) << r.err;
}

// Times are kept in nanoseconds: 12.5s becomes 12'500'000'000 and 250ms becomes 250'000'000.
TEST(KeyScript, ParsesTimesKeysAndText) {
  std::vector<app::ScriptLine> lines;
  std::string error;
  ASSERT_TRUE(app::ParseKeyScript(
      "12.5s Esc F1 Ctrl-Q # comment\n250ms \"a b\" Ctrl-Break\nplasma+1.25s Alt-X\ntoy Enter\n", "s", lines, error))
      << error;
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].when.offset, 12'500'000'000);
  ASSERT_EQ(lines[0].keys.size(), 3u);
  // F1, the second key on the first line, carries scan code 59.
  EXPECT_EQ(lines[0].keys[1].key.scan, 59);
  EXPECT_EQ(lines[1].when.offset, 250'000'000);
  // The quoted "a b" gives one key per character, 'a', ' ' and 'b', so Ctrl-Break is the fourth
  // key.
  ASSERT_EQ(lines[1].keys.size(), 4u);
  EXPECT_EQ(lines[1].keys[1].key.ch, ' ');
  EXPECT_TRUE(lines[1].keys[3].isBreak);
  // "plasma+1.25s" is relative to that scene's start rather than to the run's.
  EXPECT_EQ(lines[2].when.kind, app::When::Kind::kScene);
  EXPECT_EQ(lines[2].when.scene, "plasma");
  EXPECT_EQ(lines[2].when.offset, 1'250'000'000);
  // A scene name with no "+time" means offset 0 from that scene's start.
  EXPECT_EQ(lines[3].when.offset, 0);
}

TEST(KeyScript, RejectsMalformedLines) {
  // Each string is one line that must be refused: a time without a unit or with a bare point, a
  // unit without a number, a time with no keys, an unclosed quote, a bad offset after a scene, a
  // word that is no time, and a modifier with no key.
  for (const char* bad : {"12.5 Esc", "1.s Esc", "s Esc", "1s", "1s \"open", "credits+x Esc", "exit Esc", "1s Ctrl-"}) {
    std::vector<app::ScriptLine> lines;
    std::string error;
    EXPECT_FALSE(app::ParseKeyScript(bad, "f", lines, error)) << bad;
    EXPECT_EQ(error.rfind("f:1: ", 0), 0u) << bad << " -> " << error;
  }
}

}  // namespace
}  // namespace spindrel::testing
