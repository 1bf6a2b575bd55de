// --record as a user runs it: headless runs recorded to a GIF and to a folder
// of pictures, checked against snapshots taken at every display refresh of
// the recorded stretch; the ways a run ends; the messages for bad paths; the
// progress line on a terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>

#include <cmath>
#include <regex>

#include "app/record/png_sequence.h"
#include "app/record/recorder.h"
#include "tests/support/record_helpers.h"
#include "tests/support/run_program.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;
// A millisecond in the virtual clock's nanoseconds.
constexpr Nanos kMs = kNanosPerMilli;

// The virtual time of the trace line "trace S WHAT" (-1 if none).
Nanos TraceTime(const std::string& err, const std::string& what) {
  std::smatch m;
  // The first matching trace line counts. Its fraction has six digits (microseconds): "trace
  // 1.250000 scene x" gives 1 * 10^9 + 250000 * 1000 = 1.25 * 10^9 ns.
  const std::regex line("trace ([0-9]+)\\.([0-9]{6}) " + what);
  if (!std::regex_search(err, m, line)) return -1;
  return std::stoll(m[1]) * kNanosPerSecond + std::stoll(m[2]) * 1000;
}

// Arguments that snapshot the display at `from` and at every refresh in
// (from, until), as s0000.png, s0001.png, ...; `times` gets their times.
std::vector<std::string> SnapshotEveryRefresh(Nanos from, Nanos until, std::vector<Nanos>& times) {
  times = {from};
  // Starting at from + 1 keeps a refresh that falls exactly on from from being listed a second
  // time.
  for (Nanos t : RefreshesBetween(from + 1, until)) times.push_back(t);
  std::vector<std::string> args;
  for (std::size_t i = 0; i < times.size(); ++i) {
    char name[32];
    // Four-digit names, the same ones ReadSnapshots rebuilds from the index.
    std::snprintf(name, sizeof name, "s%04zu.png", i);
    args.push_back("--snapshot");
    args.push_back(ExactWhen(times[i]) + ":" + name);
  }
  return args;
}

// Pairs each snapshot file with its time. A missing file fails the check but still adds an empty
// image, so indices stay aligned with times.
std::vector<Shown> ReadSnapshots(const fs::path& dir, const std::vector<Nanos>& times) {
  std::vector<Shown> shown;
  for (std::size_t i = 0; i < times.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "s%04zu.png", i);
    picture::IndexedImage image;
    EXPECT_TRUE(ReadIndexedPng((dir / name).string(), image)) << name;
    shown.emplace_back(times[i], image);
  }
  return shown;
}

// a is taken by value, so the caller's list is left as it was and the joined copy is returned.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(RecordRun, GifShowsEveryRefreshOfTheRecordedStretch) {
  TempDir dir;
  const Nanos from = 500 * kMs;
  const Nanos until = 900 * kMs;
  std::vector<Nanos> times;
  const auto args = Join({"--headless", "--seed", "1", "--record", "run.gif", "--from", "0.5s", "--until", "0.9s"},
                         SnapshotEveryRefresh(from, until, times));
  const ChildResult r = RunArgs(args, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The child's standard error is a pipe here, so the progress line must not appear.
  EXPECT_EQ(r.err, "") << "quiet when standard error is not a terminal";
  const std::vector<Shown> shown = ReadSnapshots(dir.path(), times);
  // The minimum delay of 2 centiseconds is the one the run is expected to use for a GIF.
  ExpectGifShows(DecodeGif((dir.path() / "run.gif").string()), shown, from, until, 2, "run.gif");
  // The stretch is not still: the check above compared different pictures.
  EXPECT_FALSE(shown.front().second.pixels == shown.back().second.pixels);
}

TEST(RecordRun, PictureFolderHoldsOnePictureForEveryRefresh) {
  TempDir dir;
  const Nanos from = 500 * kMs;
  const Nanos until = 700 * kMs;
  std::vector<Nanos> times;
  const auto args = Join({"--headless", "--seed", "1", "--record", "frames/", "--from", "0.5s", "--until", "0.7s"},
                         SnapshotEveryRefresh(from, until, times));
  const ChildResult r = RunArgs(args, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<Shown> shown = ReadSnapshots(dir.path(), times);
  std::size_t files = 0;
  // Only regular files are counted, so the pictures must be exactly one per snapshot.
  for (const auto& entry : fs::directory_iterator(dir.path() / "frames")) files += entry.is_regular_file();
  EXPECT_EQ(files, shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    picture::IndexedImage frame;
    const std::string name = app::PngSequence::FileName(i);
    ASSERT_TRUE(ReadIndexedPng((dir.path() / "frames" / name).string(), frame)) << name;
    EXPECT_EQ(frame.width, 640) << name;
    EXPECT_EQ(frame.height, 400) << name;
    EXPECT_EQ(frame.physX, 6u) << name << ": points 5 wide for 6 high";
    EXPECT_EQ(frame.physY, 5u) << name;
    EXPECT_EQ(frame.palette, shown[i].second.palette) << name;
    std::string why;
    // why receives the reason when the frame does not show the snapshot.
    EXPECT_TRUE(ShowsDisplay(frame.pixels, frame.palette, 640, 400, shown[i].second, &why)) << name << ": " << why;
  }
}

TEST(RecordRun, StartsAtASceneRelativeTime) {
  TempDir dir;
  const ChildResult r =
      RunArgs({"--headless", "--seed", "1", "--trace", "--record", "frames/", "--from", "signature+0.1s", "--until",
               "signature+0.3s", "--snapshot", "signature+0.1s:first.png"},
              dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The scene's start comes from its trace line; the test cannot know it in advance.
  const Nanos scene = TraceTime(r.err, "scene signature");
  ASSERT_GE(scene, 0) << r.err;
  // The first picture is the display at the start; then one per refresh.
  const std::size_t expected = 1 + RefreshesBetween(scene + 100 * kMs + 1, scene + 300 * kMs).size();
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path() / "frames")) files += entry.is_regular_file();
  EXPECT_EQ(files, expected);
  picture::IndexedImage first, frame;
  ASSERT_TRUE(ReadIndexedPng((dir.path() / "first.png").string(), first));
  ASSERT_TRUE(ReadIndexedPng((dir.path() / "frames" / app::PngSequence::FileName(0)).string(), frame));
  EXPECT_TRUE(ShowsDisplay(frame.pixels, frame.palette, 640, 400, first));
}

TEST(RecordRun, ARunEndedEarlyLeavesACompleteFileOfItsWholeLength) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"stop time", {"--until", "0.7s"}},
      {"quit key", {"--key", "0.5s Esc"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const ChildResult r =
        RunArgs(Join({"--headless", "--seed", "1", "--trace", "--record", "cut.gif"}, c.args), dir.path());
    ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
    // The trace line "exit 0" gives the virtual time at which the run ended.
    const Nanos end = TraceTime(r.err, "exit 0");
    ASSERT_GT(end, 0) << r.err;
    const DecodedGif gif = DecodeGif((dir.path() / "cut.gif").string());
    ASSERT_TRUE(gif.ok) << c.what << ": " << gif.error;
    // Delays are centiseconds (10 ms each); the total may be off by at most one of them.
    EXPECT_LE(std::abs(gif.totalDelay * 10 * kMs - end), 10 * kMs) << c.what;
  }
}

TEST(RecordRun, BadRecordingsAreRefusedWithAReason) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string path;  // PATH for the run, "" to keep it
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {"unknown format", {"--record", "x.avi"}, "", 2, "--record: \"x.avi\" should end in .gif, .mp4, .mkv or .webm"},
      {"--from alone", {"--from", "1s"}, "", 2, "--from needs --record"},
      {"bad --from", {"--record", "r.gif", "--from", "nowhere"}, "", 2, "--from: unknown scene \"nowhere\""},
      {"missing folder",
       {"--headless", "--record", "no/such/r.gif"},
       "",
       2,
       "spindrel: cannot record to \"no/such/r.gif\": the folder \"no/such\" does not exist"},
      {"a file where a folder should be",
       {"--headless", "--record", "plain.txt/"},
       "",
       2,
       "spindrel: cannot record to \"plain.txt/\": \"plain.txt\" is a file, not a folder"},
      // Videos are encoded in the process: no ffmpeg program is needed.
      {"no ffmpeg program", {"--headless", "--record", "r.mp4", "--until", "1s"}, "/nonexistent", 0, ""},
      {"a full disk",
       {"--headless", "--record", "full.gif", "--until", "0.5s"},
       "",
       1,
       "spindrel: recording \"full.gif\" stopped: No space left on device"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Each case's folder gets plain.txt for the file-where-a-folder-should-be case and a full.gif
    // link to /dev/full for the full-disk case.
    std::ofstream(dir.path() / "plain.txt") << "x";
    ASSERT_EQ(::symlink("/dev/full", (dir.path() / "full.gif").c_str()), 0);
    const ChildResult r = RunArgs(c.args, dir.path(), c.path);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "r.gif")) << c.what;
    // Only the video case exits 0, and it must leave a non-empty file.
    if (c.exitCode == 0) {
      EXPECT_GT(fs::file_size(dir.path() / "r.mp4"), 0u) << c.what;
    }
  }
}

// --stats: one line at the end with the refreshes the virtual PC reached and
// the frames the recording wrote (a video: one per new picture).
TEST(RecordRun, StatsNameTheRefreshesComputedAndTheFramesWritten) {
  const Nanos until = 2 * kNanosPerSecond;
  // until + 1 makes the count include a refresh that falls exactly at 2 s.
  const std::string refreshes = std::to_string(RefreshesBetween(0, until + 1).size());
  struct Case {
    const char* what;
    std::vector<std::string> record;
  };
  const Case cases[] = {{"no recording", {}}, {"a video", {"--record", "s.mp4"}}, {"a GIF", {"--record", "s.gif"}}};
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {"--headless", "--seed", "1", "--until", "2s", "--stats"};
    args.insert(args.end(), c.record.begin(), c.record.end());
    const ChildResult r = RunArgs(args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
    std::smatch m;
    // The pattern ends in "\n$", so the stats line must be the last thing on standard error.
    ASSERT_TRUE(std::regex_search(r.err, m,
                                  std::regex("(^|\n)spindrel: ([0-9]+) refreshes computed, ([0-9]+) frames "
                                             "written\n$")))
        << c.what << ": " << r.err;
    EXPECT_EQ(m[2], refreshes) << c.what;
    std::string frames = "0";
    // c.record[1] is the file name that follows --record.
    if (!c.record.empty() && c.record[1] == "s.mp4")
      frames = ProbeVideo((dir.path() / "s.mp4").string())["nb_read_frames"];
    if (!c.record.empty() && c.record[1] == "s.gif") {
      frames = std::to_string(DecodeGif((dir.path() / "s.gif").string()).frames.size());
    }
    EXPECT_EQ(m[3], frames) << c.what;
    if (!c.record.empty()) {
      // Repeated pictures are not written as new frames, so a recording has fewer frames than
      // refreshes.
      EXPECT_LT(std::stoi(m[3]), std::stoi(refreshes)) << c.what << ": the lettering pauses";
    }
  }
}

TEST(RecordRun, ARecordingThatNeverBeganIsReported) {
  TempDir dir;
  // --from is later than --until, so the run ends before the recording can begin.
  const ChildResult r = RunArgs({"--headless", "--record", "late.gif", "--from", "5s", "--until", "1s"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("spindrel: recording \"late.gif\" not made: the run ended before 5s"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "late.gif"));
}

TEST(RecordRun, ShowsProgressOnATerminal) {
  TempDir dir;
  int master = -1;
  // The child's standard streams start on the pseudo-terminal, so the program sees a terminal.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Distinct exit codes, 120 for chdir and 121 for exec, tell the child's failures apart.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(SPINDREL_BINARY, SPINDREL_BINARY, "--headless", "--record", "p.gif", "--until", "2s",
            static_cast<char*>(nullptr));
    ::_exit(121);
  }
  std::string out;
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has ended
    out.append(buf, static_cast<std::size_t>(n));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_NE(out.find("spindrel: recording to \"p.gif\""), std::string::npos) << out;
  EXPECT_TRUE(
      std::regex_search(out, std::regex("\rrecording p\\.gif: [a-z0-9]* at [0-9]+\\.[0-9]{2} s, [0-9]+ frames")))
      << out;
  // Two seconds of the run are reported as 141 display refreshes.
  EXPECT_NE(out.find("spindrel: recorded \"p.gif\": 2.00 s, 141 display refreshes"), std::string::npos) << out;
}

}  // namespace
}  // namespace spindrel::testing

namespace spindrel::testing {
namespace {

// Checked in a child that gives up root first (tests may run as root), so
// that the folder's permission bits bind it as they bind a user.
TEST(RecordRun, AFolderThatMayNotBeWrittenIsNamed) {
  TempDir dir;
  const fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  // Read and search rights only: the folder can be listed and entered, but nothing can be created
  // in it.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const fs::path logFile = dir.path() / "log.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    // As root the child switches to group and user 65534; exit 99 if either switch fails.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    std::FILE* log = std::fopen(logFile.c_str(), "w");
    if (log == nullptr) ::_exit(98);
    // Bit 1 is set if CheckRecordTarget accepts the path and bit 4 if Start succeeds; both should
    // stay clear.
    int result = 0;
    for (const std::string name : {"r.gif", "frames/"}) {
      const std::string path = (locked / name).string();
      std::string error;
      if (app::CheckRecordTarget(path, error)) result |= 1;
      // The check's error is written before Start logs anything, so the two lines follow each
      // other as the finds below expect.
      std::fprintf(log, "%s\n", error.c_str());
      app::RecorderSettings settings;
      settings.log = log;
      app::Recorder recorder(settings);
      picture::IndexedImage picture;
      picture.width = 320;
      picture.height = 200;
      picture.palette.assign(768, 0);
      picture.pixels.assign(64000, 0);
      if (recorder.Start(path, picture, 0)) result |= 4;
    }
    std::fclose(log);
    ::_exit(result);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: accepted, 4: started anyway";
  const std::string log = ReadFileText(logFile);
  const std::string folder = "the folder \"" + locked.string() + "\" is not writable";
  // A file in the locked folder fails with the system's permission error.
  EXPECT_NE(
      log.find(folder + "\n" + "spindrel: cannot record to \"" + (locked / "r.gif").string() + "\": Permission denied"),
      std::string::npos)
      << log;
  // A picture folder fails when it is made, with its own wording.
  EXPECT_NE(log.find(folder + "\n" + "spindrel: cannot record to \"" + (locked / "frames/").string() +
                     "\": cannot make the folder: Permission denied"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace spindrel::testing
