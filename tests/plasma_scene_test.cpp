// The whole plasma scene: its course with and without keys, and the timer
// routine detached on every way the program can end inside it.
#include "scenes/plasma/plasma_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "core/keys.h"
#include "core/platform.h"
#include "scenes/plasma/palette_tick.h"
#include "scenes/plasma/plasma_image.h"
#include "scenes/program_globals.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;

// A host that runs scripted actions at given virtual times and keeps copies
// of the screen at others.
class Script : public HostPort {
 public:
  using Action = std::function<void(Machine&)>;
  void At(Nanos when, Action action) { actions_.emplace(when, std::move(action)); }
  void Key(Nanos when, std::uint8_t ch, std::uint8_t scan) {
    At(when, [=](Machine& m) { m.keyboard().Press(ch, scan); });
  }
  void Picture(Nanos when) {
    At(when, [this, when](Machine& m) { pictures_[when] = m.vram; });
  }
  const std::array<std::uint8_t, 65536>& picture(Nanos when) { return pictures_.at(when); }
  bool HasPicture(Nanos when) const { return pictures_.count(when) != 0; }

  void Refresh(Machine&, Nanos) override {}
  Nanos NextWakeup() const override { return actions_.empty() ? kNever : actions_.begin()->first; }
  void Wakeup(Machine& machine, Nanos now) override {
    while (!actions_.empty() && actions_.begin()->first <= now) {
      const Action action = actions_.begin()->second;
      actions_.erase(actions_.begin());
      action(machine);
    }
  }

 private:
  std::multimap<Nanos, Action> actions_;
  std::map<Nanos, std::array<std::uint8_t, 65536>> pictures_;
};

constexpr Nanos Seconds(double s) { return static_cast<Nanos>(s * kNanosPerSecond); }

// A machine in mode 13h on a script, in a fresh temporary current directory,
// as the sequencer hands over to the scene.
class PlasmaSceneRun : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "plasma-scene-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    ResetProgramGlobals();
    pc_.randSeed = 7;
    pc_.SetMode13h();
  }
  void TearDown() override {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void WriteCache(std::uint8_t value) {
    std::ofstream out(dir_ / "PLASMA.IMG", std::ios::binary);
    const std::vector<char> bytes(64000, static_cast<char>(value));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Runs the scene; the exit code if the program ended inside it.
  std::optional<int> Run() {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const auto code = ExitCodeOf([] { PlasmaScene(); });
    report_ = ::testing::internal::GetCapturedStdout();
    explanation_ = ::testing::internal::GetCapturedStderr();
    return code;
  }
  int Count(std::uint8_t colour, const std::array<std::uint8_t, 65536>& screen) const {
    return static_cast<int>(std::count(screen.begin(), screen.begin() + 64000, colour));
  }

  Script script_;
  Machine pc_{script_};
  fs::path dir_, old_;
  std::string report_;
  std::string explanation_;
};

TEST_F(PlasmaSceneRun, WithoutKeysPlaysTheTitlePhasesThenTheLensUntilAKey) {
  // Generating the image takes some 5.3 virtual seconds at 486 (its
  // arithmetic on reals), all of them with the screen black.
  for (double t : {0.2, 5.0, 9.5, 13.5, 20.5, 24.0, 29.5}) script_.Picture(Seconds(t));
  script_.Key(Seconds(34.5), 'a', 30);

  EXPECT_EQ(Run(), std::nullopt);

  EXPECT_TRUE(fs::exists(dir_ / "PLASMA.IMG"));
  EXPECT_GE(pc_.Now(), Seconds(34.5));
  EXPECT_FALSE(pc_.keyboard().Waiting()) << "the closing quit check took the key";
  EXPECT_EQ(GetTickHandler(), &Machine::BiosTickHandler) << "removed at the end";
  EXPECT_EQ(SpareRotateOn, 0);

  // Before the title is drawn, the screen stays black.
  EXPECT_EQ(Count(0, script_.picture(Seconds(0.2))), 64000);
  EXPECT_EQ(Count(0, script_.picture(Seconds(5))), 64000);
  // The title, in plasma values 1..127, then with its outline.
  const auto& title = script_.picture(Seconds(9.5));
  EXPECT_GT(64000 - Count(0, title), 8000);
  EXPECT_EQ(Count(255, title), 0);
  EXPECT_TRUE(std::all_of(title.begin(), title.begin() + 64000, [](std::uint8_t c) { return c <= 127; }));
  const auto& outlined = script_.picture(Seconds(13.5));
  EXPECT_GT(Count(255, outlined), 500);
  EXPECT_EQ(script_.picture(Seconds(20.5)), outlined) << "the phases change only colours after the outline";
  // The lens has started on a cleared screen and develops colours 128..254.
  const auto& lens = script_.picture(Seconds(29.5));
  EXPECT_GT(64000 - Count(0, lens), 5000);
  EXPECT_TRUE(std::all_of(lens.begin(), lens.begin() + 64000, [](std::uint8_t c) { return c == 0 || c >= 128; }));
  EXPECT_EQ(Count(255, lens), 0);
}

TEST_F(PlasmaSceneRun, AKeyDuringTheTitleSkipsThePhases) {
  WriteCache(60);
  script_.Key(0, 'a', 30);  // waiting before the title is finished
  script_.Picture(Seconds(1));
  script_.Key(Seconds(2), 'b', 48);

  EXPECT_EQ(Run(), std::nullopt);

  EXPECT_LT(pc_.Now(), Seconds(2.1)) << "no 17 seconds of phases";
  EXPECT_FALSE(pc_.keyboard().Waiting()) << "'a' taken by the lens's check, 'b' by the closing one";
  const auto& lens = script_.picture(Seconds(1));
  EXPECT_EQ(Count(255, lens), 0) << "no outline";
  EXPECT_GT(Count(254, lens) + Count(253, lens), 1000) << "the lens is running at one second";
  EXPECT_EQ(GetTickHandler(), &Machine::BiosTickHandler);
}

TEST_F(PlasmaSceneRun, TheLensShowsTheImageLiftedBy127) {
  WriteCache(100);  // lifted to 227
  script_.Key(0, 'a', 30);
  script_.Picture(Seconds(6));
  script_.Key(Seconds(6.5), 'b', 48);
  EXPECT_EQ(Run(), std::nullopt);
  const auto& lens = script_.picture(Seconds(6));
  EXPECT_GT(Count(227, lens), 1000) << "points visited 28 times or more have settled";
  EXPECT_TRUE(std::all_of(lens.begin(), lens.begin() + 64000, [](std::uint8_t c) { return c == 0 || c >= 227; }));
}

// Every way the program can end inside the scene puts the BIOS tick handler
// back.
struct Ending {
  const char* name;
  bool cache;             // a cache file exists
  bool cacheIsDirectory;  // ... as a directory
  double when;            // seconds; < 0: before the scene
  enum { kQuitKey, kWindowClosed, kSignal } how;
  int code;
};
void PrintTo(const Ending& c, std::ostream* os) { *os << c.name; }

class PlasmaSceneEnding : public PlasmaSceneRun, public ::testing::WithParamInterface<Ending> {};

TEST_P(PlasmaSceneEnding, DetachesTheTickRoutine) {
  const Ending& e = GetParam();
  if (e.cache) WriteCache(90);
  if (e.cacheIsDirectory) fs::create_directory(dir_ / "PLASMA.IMG");
  TickHandler atTheEnd = nullptr;
  const auto act = [&](Machine& m) {
    atTheEnd = m.tickVector();
    switch (e.how) {
      case Ending::kQuitKey: m.keyboard().Press(kEsc, 1); break;
      case Ending::kWindowClosed: m.RequestExit(0); break;
      case Ending::kSignal: Machine::pendingSignal = SIGTERM; break;
    }
  };
  if (e.when < 0) {
    act(pc_);
  } else {
    script_.At(Seconds(e.when), act);
  }

  EXPECT_EQ(Run(), e.code);
  if (e.when >= 0) {
    EXPECT_EQ(atTheEnd, &PaletteTick) << "the routine was attached when the end came";
  }
  EXPECT_EQ(GetTickHandler(), &Machine::BiosTickHandler) << "detached as the program unwound";
  pc_.Shutdown();
  EXPECT_EQ(GetTickHandler(), &Machine::BiosTickHandler);
  if (e.code == 5) {
    EXPECT_EQ(report_.rfind("Runtime error 005 at ", 0), 0u) << report_;
  } else {
    EXPECT_EQ(report_, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlasmaSceneEnding,
    ::testing::Values(Ending{"QuitKeyDuringTheComputation", false, false, -1, Ending::kQuitKey, 0},
                      Ending{"RuntimeErrorOnTheCacheFile", false, true, -1, Ending::kQuitKey, 5},
                      Ending{"QuitKeyDuringThePhases", true, false, 5, Ending::kQuitKey, 0},
                      Ending{"QuitKeyDuringTheLens", true, false, 20, Ending::kQuitKey, 0},
                      Ending{"WindowClosedDuringThePhases", true, false, 8, Ending::kWindowClosed, 0},
                      Ending{"SignalDuringTheLens", true, false, 20, Ending::kSignal, 128 + SIGTERM}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlasmaSceneRun, AQuitKeyDuringThePhasesEndsTheProgramOnAClearedScreen) {
  WriteCache(90);
  script_.Key(Seconds(5), kEsc, 1);
  EXPECT_EQ(Run(), 0);
  EXPECT_LT(pc_.Now(), Seconds(5.2));
  EXPECT_EQ(std::count(pc_.vram.begin(), pc_.vram.begin() + 64000, 0), 64000);
}

TEST_F(PlasmaSceneRun, AQuitKeyDuringTheComputationLeavesNoCacheFile) {
  pc_.keyboard().Press(kEsc, 1);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace spindrel::testing
