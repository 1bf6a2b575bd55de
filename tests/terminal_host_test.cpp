// The terminal host on a virtual PC, written into a real terminal emulator
// (libvterm) over a simulated link on a virtual wall clock: what the
// terminal shows at several moments of seeded runs is the machine's display
// reduced to cells (mode 13h and text mode, 24-bit and 256 colours, several
// sizes, a resize, sequences split across the terminal's reads); keys typed
// in the terminal reach the BIOS buffer; the terminal's answers set its
// colours and synchronized output; pictures never queue on a slow link; a
// terminal that never answers is written to without waiting for answers.
#include "host/terminal/terminal_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/vga.h"
#include "scenes/linetoy/intro_page.h"
#include "scenes/orbit/balls.h"
#include "scenes/orbit/orbit_scene.h"
#include "scenes/program_globals.h"
#include "scenes/shared/glow_brush.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

using terminal::CellGrid;
using terminal::CellPicture;
using terminal::ColourMode;
using terminal::TerminalConfig;
using terminal::TerminalHost;

constexpr Nanos kMs = kNanosPerMilli;
constexpr Nanos kSec = kNanosPerSecond;
// Where the fake terminal's wall clock starts.
constexpr Nanos kWallStart = kNanosPerSecond;

// The terminal host with probes after refreshes at given virtual times and a
// deadline, as the machine sees it.
class ProbedTerminal : public HostPort {
 public:
  ProbedTerminal(int cols, int rows, LinkConfig link, TerminalConfig config)
      : term(cols, rows, link), host(std::make_unique<FakeTerminalIo>(term), config) {}

  void Refresh(Machine& machine, Nanos now) override {
    host.Refresh(machine, now);
    ++refreshes;
    while (!probes_.empty() && probes_.front().first <= now) {
      auto probe = std::move(probes_.front().second);
      probes_.erase(probes_.begin());
      probe(machine);
    }
  }
  Nanos NextWakeup() const override { return deadline_; }
  void Wakeup(Machine& machine, Nanos now) override {
    if (now >= deadline_) {
      deadline_ = kNever;
      machine.RequestExit(124);
    }
  }
  bool RealTime() const override { return true; }
  Nanos WallNow() const override { return host.WallNow(); }

  void ProbeAt(Nanos when, std::function<void(Machine&)> probe) {
    probes_.emplace_back(when, std::move(probe));
    std::stable_sort(probes_.begin(), probes_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  void SetDeadline(Nanos when) { deadline_ = when; }

  FakeTerminal term;
  TerminalHost host;
  int refreshes = 0;

 private:
  std::vector<std::pair<Nanos, std::function<void(Machine&)>>> probes_;
  Nanos deadline_ = kNever;
};

// The first cell where the terminal differs from the machine's display
// reduced to cells, or "" when none does.
std::string Difference(ProbedTerminal& t, const Machine& machine) {
  CellPicture expected;
  expected.SetSize(t.term.screen().cols(), t.term.screen().rows());
  expected.SetColours(t.host.colours());
  CellGrid want;
  expected.Make(machine, want);
  const CellGrid shown = t.term.screen().Grid(t.host.colours());
  for (int r = 0; r < want.rows; ++r) {
    for (int c = 0; c < want.cols; ++c) {
      const terminal::Cell& a = want.at(r, c);
      const terminal::Cell& b = shown.at(r, c);
      if (a != b) {
        std::ostringstream os;
        os << "cell " << r << "," << c << ": want U+" << std::hex << static_cast<std::uint32_t>(a.ch) << " " << a.fg
           << "/" << a.bg << (a.underline ? " underlined" : "") << ", shown U+" << static_cast<std::uint32_t>(b.ch)
           << " " << b.fg << "/" << b.bg << (b.underline ? " underlined" : "");
        return os.str();
      }
    }
  }
  return "";
}

// The orbit scene with one ball, as the sequencer prepares it.
void PrepareOrbit(Machine& pc) {
  pc.SetMode13h();
  InitGlowPaletteAndBalls();
  BrushRadius = 8;
  ColorFloor = 8;
  GlowMode = 0;
  GlowFloorOn = 1;
  BallCount = 1;
  MasterPalette[8 * 3 + 1] = 0;
  UploadPalette();
  std::fill_n(pc.vram.begin(), 64000, std::uint8_t{8});
}

int Play(ProbedTerminal& t, const std::function<void()>& body, std::uint32_t seed = 1) {
  Machine pc(t);
  FreshStart(pc, seed);
  const std::optional<int> code = ExitCodeOf(body);
  return code.value_or(0);
}

struct ShowCase {
  const char* name;
  ColourMode colours;
  int cols, rows;
  std::size_t chunk;  // the terminal reads at most this many bytes at once
};
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class TerminalShows : public ::testing::TestWithParam<ShowCase> {};

// The orbiting ball in mode 13h: at several moments the terminal shows the
// display as it stands.
TEST_P(TerminalShows, TheMode13hPictureAtEveryMoment) {
  const ShowCase& c = GetParam();
  LinkConfig link;
  link.chunk = c.chunk;
  TerminalConfig config;
  config.colours = c.colours;
  ProbedTerminal t(c.cols, c.rows, link, config);
  int probed = 0;
  for (Nanos at : {100 * kMs, 700 * kMs, 1500 * kMs, 2300 * kMs, 3100 * kMs}) {
    t.ProbeAt(at, [&](Machine& m) {
      EXPECT_EQ(Difference(t, m), "") << "at " << m.Now() / kMs << " ms";
      ++probed;
    });
  }
  t.term.TypeAt(kWallStart + 3500 * kMs, "x");  // any key ends the scene
  t.SetDeadline(10 * kSec);
  EXPECT_EQ(Play(t,
                 [] {
                   PrepareOrbit(Pc());
                   OrbitScene();
                 }),
            0);
  EXPECT_EQ(probed, 5);
  EXPECT_GT(t.host.counts().pictures, 100u) << "a picture for nearly every refresh";
  EXPECT_EQ(t.host.colours(), c.colours);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalShows,
                         ::testing::Values(ShowCase{"Truecolor80x24", ColourMode::kTrue, 80, 24, 0},
                                           ShowCase{"Truecolor160x60Split", ColourMode::kTrue, 160, 60, 5},
                                           ShowCase{"Colours256_80x30Split", ColourMode::k256, 80, 30, 3},
                                           ShowCase{"Colours256_101x37", ColourMode::k256, 101, 37, 0},
                                           ShowCase{"Colours16_80x24", ColourMode::k16, 80, 24, 0}),
                         [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

TEST(TerminalHost, ResizeLaysThePictureOutAgain) {
  TerminalConfig config;
  config.colours = ColourMode::kTrue;
  ProbedTerminal t(80, 24, {}, config);
  t.ProbeAt(500 * kMs, [&](Machine& m) {
    EXPECT_EQ(Difference(t, m), "");
    t.term.ResizeTo(120, 40);
  });
  t.ProbeAt(600 * kMs, [&](Machine& m) { EXPECT_EQ(Difference(t, m), "") << "after growing"; });
  t.ProbeAt(700 * kMs, [&](Machine&) { t.term.ResizeTo(50, 20); });
  t.ProbeAt(800 * kMs, [&](Machine& m) { EXPECT_EQ(Difference(t, m), "") << "after shrinking"; });
  t.SetDeadline(1 * kSec);
  EXPECT_EQ(Play(t,
                 [] {
                   PrepareOrbit(Pc());
                   OrbitScene();
                 }),
            124);
}

TEST(TerminalHost, StopAndContinueDrawEverythingAgain) {
  TerminalConfig config;
  config.colours = ColourMode::k256;
  ProbedTerminal t(80, 24, {}, config);
  t.ProbeAt(300 * kMs, [&](Machine&) { t.term.AskToStop(); });
  t.ProbeAt(400 * kMs, [&](Machine& m) {
    EXPECT_EQ(t.term.suspends(), 1);
    EXPECT_EQ(Difference(t, m), "");
  });
  t.SetDeadline(500 * kMs);
  Play(t, [] {
    PrepareOrbit(Pc());
    OrbitScene();
  });
  EXPECT_EQ(t.term.suspends(), 1);
}

// The introduction page in text mode: its characters and colours, the
// cursor blinking, and the keys typed in the terminal echoed by the page's
// line input, which Enter ends.
TEST(TerminalHost, TextModeAndTypedKeys) {
  for (ColourMode colours : {ColourMode::kTrue, ColourMode::k256}) {
    SCOPED_TRACE(terminal::ColourModeName(colours));
    TerminalConfig config;
    config.colours = colours;
    ProbedTerminal t(90, 30, {}, config);
    int probed = 0;
    std::vector<bool> underlines;
    for (Nanos at : {200 * kMs, 320 * kMs, 440 * kMs, 1200 * kMs}) {
      t.ProbeAt(at, [&](Machine& m) {
        EXPECT_EQ(Difference(t, m), "") << "at " << m.Now() / kMs << " ms";
        const CellPicture::TextView v = [&] {
          CellPicture p;
          p.SetSize(90, 30);
          return p.TextArea(m.text().cursorRow());
        }();
        underlines.push_back(
            t.term.screen().CellAt(v.top + m.text().cursorRow(), v.left + m.text().cursorCol(), colours).underline);
        ++probed;
      });
    }
    t.term.TypeAt(kWallStart + 1000 * kMs, "Hi \x1b[A");  // Up: no character for the line
    t.term.TypeAt(kWallStart + 1500 * kMs, "\r");
    t.SetDeadline(5 * kSec);
    std::string shown;
    t.ProbeAt(1400 * kMs, [&](Machine& m) { shown = m.text().AsText(); });
    EXPECT_EQ(Play(t, [] { LineToyIntro(); }), 0);
    EXPECT_EQ(probed, 4);
    EXPECT_NE(shown.find("Press enter to continue...\nHi"), std::string::npos) << shown;
    EXPECT_NE(std::count(underlines.begin(), underlines.end(), true), 0) << "the cursor shows";
    EXPECT_NE(std::count(underlines.begin(), underlines.end(), false), 0) << "and blinks";
  }
}

// Without --colors the host asks: libvterm says it has 24-bit colour; with
// synchronized output each picture is wrapped in it.
TEST(TerminalHost, AsksTheTerminalItsColoursAndSynchronizedOutput) {
  LinkConfig link;
  link.synchronizedOutput = true;
  link.keepLog = true;
  TerminalConfig config;
  config.environmentColours = ColourMode::k256;
  ProbedTerminal t(80, 24, link, config);
  t.ProbeAt(300 * kMs, [&](Machine& m) { EXPECT_EQ(Difference(t, m), ""); });
  t.SetDeadline(400 * kMs);
  Play(t, [] {
    PrepareOrbit(Pc());
    OrbitScene();
  });
  EXPECT_EQ(t.host.colours(), ColourMode::kTrue);
  EXPECT_TRUE(t.host.synchronized());
  const std::string& log = t.term.log();
  const std::size_t query = log.find("\x1b[c");
  ASSERT_NE(query, std::string::npos);
  EXPECT_LT(log.find("\x1b[?2026$p"), query) << "the attributes are asked last";
  const std::size_t begin = log.find("\x1b[?2026h");
  ASSERT_NE(begin, std::string::npos);
  EXPECT_GT(begin, query);
  EXPECT_EQ(log.find("\x1b[38;2;", query + 3) > begin, true) << "pictures go inside synchronized output";
  EXPECT_NE(log.find("\x1b[?2026l\x1b[5n", begin), std::string::npos) << "each followed by its request";
}

TEST(TerminalHost, ColoursChosenAreKept) {
  LinkConfig link;
  TerminalConfig config;
  config.colours = ColourMode::k256;
  ProbedTerminal t(80, 24, link, config);
  t.SetDeadline(200 * kMs);
  Play(t, [] {
    PrepareOrbit(Pc());
    OrbitScene();
  });
  EXPECT_EQ(t.host.colours(), ColourMode::k256);
  EXPECT_FALSE(t.host.synchronized()) << "libvterm has no synchronized output";
}

// A link of 250 KB/s with 20 ms each way: pictures are dropped, never
// queued; each shown picture is at most a little behind; the last one is
// what the machine showed.
TEST(TerminalHost, SlowLinkDropsPicturesAndNeverFallsBehind) {
  LinkConfig link;
  link.bytesPerSecond = 250 * 1000;
  link.delay = 20 * kMs;
  link.buffer = 1 << 20;  // room for everything: only the host keeps the queue short
  TerminalConfig config;
  config.colours = ColourMode::kTrue;
  ProbedTerminal t(160, 60, link, config);
  std::uint64_t maxUnanswered = 0;
  for (Nanos at = 100 * kMs; at < 4 * kSec; at += 100 * kMs) {
    t.ProbeAt(at, [&](Machine&) {
      maxUnanswered = std::max<std::uint64_t>(maxUnanswered, static_cast<std::uint64_t>(t.host.gate().unanswered()));
    });
  }
  t.SetDeadline(4 * kSec);
  Play(t, [] {
    PrepareOrbit(Pc());
    OrbitScene();
  });
  const terminal::TerminalCounts& n = t.host.counts();
  EXPECT_LE(maxUnanswered, 2u);
  EXPECT_GT(n.held, 0u) << "the link is too slow for every picture";
  EXPECT_GT(n.answered, 20u);
  EXPECT_LE(n.maxLag, 250 * kMs) << "two pictures on the way and the answer's trip back";
  EXPECT_LE(t.term.mostInFlight(), 2u * 70000u) << "never more than two pictures in the link";
}

// A terminal that answers nothing: after a second the host stops waiting
// for answers and writes each picture as the terminal takes it.
TEST(TerminalHost, SilentTerminalIsWrittenToWithoutAnswers) {
  LinkConfig link;
  link.answers = false;
  TerminalConfig config;
  config.colours = ColourMode::kTrue;
  ProbedTerminal t(80, 24, link, config);
  t.ProbeAt(500 * kMs, [&](Machine&) { EXPECT_FALSE(t.host.gate().blocking()); });
  t.ProbeAt(2500 * kMs, [&](Machine& m) {
    EXPECT_TRUE(t.host.gate().blocking());
    EXPECT_EQ(Difference(t, m), "");
  });
  t.SetDeadline(3 * kSec);
  Play(t, [] {
    PrepareOrbit(Pc());
    OrbitScene();
  });
  EXPECT_GT(t.host.counts().pictures, 100u);
}

// Pause (which kitty's keyboard protocol can send) holds the clock until
// another key, which it uses up; the next key ends the scene.
TEST(TerminalHost, PauseHoldsUntilAKey) {
  TerminalConfig config;
  config.colours = ColourMode::kTrue;
  ProbedTerminal t(80, 24, {}, config);
  t.term.TypeAt(kWallStart + 500 * kMs, "\x1b[57362u");
  t.term.TypeAt(kWallStart + 2500 * kMs, "x");  // ends the pause only
  t.term.TypeAt(kWallStart + 3000 * kMs, "y");  // ends the scene
  Nanos ended = 0;
  t.SetDeadline(10 * kSec);
  EXPECT_EQ(Play(t,
                 [&] {
                   PrepareOrbit(Pc());
                   OrbitScene();
                   ended = Pc().Now();
                 }),
            0);
  // Half a second of play, two seconds paused, half a second more.
  EXPECT_GT(ended, 900 * kMs);
  EXPECT_LT(ended, 1100 * kMs);
}

}  // namespace
}  // namespace spindrel::testing

namespace spindrel::terminal {
namespace {

// The gate on its own: two pictures on their way at most, a second only
// behind a small one; a silent terminal after kSilentAfter opens it; late
// answers close it again.
TEST(TerminalAckGate, KeepsAtMostTwoSmallOrOneLargePicture) {
  constexpr Nanos kMs = kNanosPerMilli;
  AckGate gate;
  EXPECT_TRUE(gate.MaySend(0));
  gate.Sent(0, 100, 500, true);
  EXPECT_TRUE(gate.MaySend(1 * kMs)) << "behind a small picture";
  gate.Sent(1 * kMs, 200, AckGate::kSmallPicture + 1, true);
  EXPECT_FALSE(gate.MaySend(2 * kMs)) << "two on their way";
  EXPECT_EQ(gate.Answered(3 * kMs), 100);
  EXPECT_FALSE(gate.MaySend(3 * kMs)) << "not behind a large one";
  EXPECT_EQ(gate.Answered(4 * kMs), 200);
  EXPECT_TRUE(gate.MaySend(4 * kMs));
  EXPECT_EQ(gate.Answered(5 * kMs), kNever) << "an answer to nothing";

  AckGate silent;
  silent.Sent(0, 0, 100, true);
  silent.Sent(0, 0, 100, true);
  EXPECT_FALSE(silent.MaySend(AckGate::kSilentAfter - 1));
  EXPECT_TRUE(silent.MaySend(AckGate::kSilentAfter));
  EXPECT_TRUE(silent.blocking());
  EXPECT_FALSE(silent.Asking());
  silent.Sent(AckGate::kSilentAfter, 0, 100, silent.Asking());
  silent.Answered(2 * AckGate::kSilentAfter);
  EXPECT_TRUE(silent.blocking());
  silent.Answered(2 * AckGate::kSilentAfter);
  EXPECT_FALSE(silent.blocking()) << "every request answered: paced again";
}

}  // namespace
}  // namespace spindrel::terminal
