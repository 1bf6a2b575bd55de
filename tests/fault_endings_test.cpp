// Every way a run can end while a recording is being made: each signal that
// ends it in order (SIGINT, SIGTERM, SIGHUP, SIGPIPE), standard error closed
// under it, and a full disk (a limit on the size of the files it writes)
// while the recording grows; on a terminal, its
// settings as they were. Afterwards the
// recording is whole (a GIF that decodes to its end, a video read to its
// last frame, a folder of whole pictures) or, when it failed, gone: never a
// cut file left as if it were done.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <regex>

#include "app/run.h"
#include "core/vga.h"
#include "tests/support/record_helpers.h"
#include "tests/support/run_program.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;

int gRaise = 0;  // the signal the made-up demo raises half way; 0: none

// A made-up demo that draws a new picture at every refresh for about 0.6 s
// of virtual time, raising gRaise half way, as a terminal or a user would.
void DrawingDemo() {
  SetMode13h();
  for (int i = 0; i < 600'000; ++i) {
    PutPixel(static_cast<std::int16_t>(i % 320), static_cast<std::int16_t>(i / 320 % 200),
             static_cast<std::uint8_t>(i / 640));
    if (i == 300'000 && gRaise != 0) std::raise(gRaise);
  }
}

struct Ended {
  int exitCode = -1;  // -1 when a signal ended the process
  int signal = 0;
  std::string err;
};

struct Fault {
  bool realProgram = false;          // the built program and the demo itself
  int raise = 0;                     // raised by the made-up demo half way
  std::optional<rlim_t> sizeLimit;   // RLIMIT_FSIZE in bytes
  bool stderrWithoutReader = false;  // standard error a pipe nobody reads
};

// Runs the program with `args` and the made-up demo in a child in `dir`.
Ended RunDemo(const fs::path& dir, std::vector<std::string> args, const Fault& fault) {
  const fs::path errFile = dir.parent_path() / (dir.filename().string() + ".err");
  int pipeFds[2] = {-1, -1};
  if (fault.stderrWithoutReader) {
    EXPECT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[0]);  // no reader from the start: the first write raises SIGPIPE
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    if (fault.stderrWithoutReader) {
      ::dup2(pipeFds[1], 2);
    } else if (std::freopen(errFile.c_str(), "w", stderr) == nullptr) {
      ::_exit(121);
    }
    if (fault.sizeLimit) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*fault.sizeLimit, *fault.sizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(122);
    }
    gRaise = fault.raise;
    args.insert(args.begin(), fault.realProgram ? SPINDREL_BINARY : "spindrel");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (fault.realProgram) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    const int code = app::RunProgram(static_cast<int>(args.size()), argv.data(), &DrawingDemo);
    std::fflush(stderr);
    ::_exit(code);
  }
  if (fault.stderrWithoutReader) ::close(pipeFds[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  Ended r;
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  if (!fault.stderrWithoutReader) r.err = ReadFileText(errFile);
  std::error_code ignored;
  fs::remove(errFile, ignored);
  return r;
}

// The pictures of a folder recording; each must be a whole PNG.
int WholePictures(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    picture::IndexedImage image;
    EXPECT_TRUE(ReadIndexedPng(entry.path().string(), image)) << "a cut picture: " << entry.path();
    ++count;
  }
  return count;
}

// A recording left as done: whole to its last frame.
void ExpectWhole(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.ends_with(".gif")) {
    const DecodedGif gif = DecodeGif(path.string());
    ASSERT_TRUE(gif.ok) << name << ": " << gif.error;
    EXPECT_GE(gif.frames.size(), 2u) << name;
  } else if (name.ends_with(".mp4")) {
    auto probe = ProbeVideo(path.string());
    EXPECT_GE(std::atoi(probe["nb_read_frames"].c_str()), 2) << name;
    EXPECT_NE(probe["duration"], "") << name;
  } else {
    EXPECT_GE(WholePictures(path), 2) << name;
  }
}

const char* const kRecordings[] = {"r.gif", "r.mp4", "frames/"};

struct SignalCase {
  const char* name;
  int sig;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, EndsTheRunInOrderWithTheRecordingWhole) {
  const SignalCase& c = GetParam();
  for (const char* recording : kRecordings) {
    SCOPED_TRACE(recording);
    TempDir dir;
    Fault fault;
    fault.raise = c.sig;
    const Ended r = RunDemo(dir.path(), {"--headless", "--trace", "--record", recording}, fault);
    EXPECT_EQ(r.exitCode, 128 + c.sig) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("trace 0\\.[0-9]{6} exit " + std::to_string(128 + c.sig))))
        << r.err;
    ExpectWhole(dir.path() / recording);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP}, SignalCase{"SIGPIPE", SIGPIPE}),
                         [](const auto& info) { return std::string(info.param.name); });

// `--trace 2>&1 | head -0`: the trace's first line (the signature scene's
// start) meets a pipe nobody reads.
TEST(Endings, StandardErrorClosedUnderTheRunEndsItWith141AndTheRecordingWhole) {
  for (const char* recording : kRecordings) {
    SCOPED_TRACE(recording);
    TempDir dir;
    Fault fault;
    fault.realProgram = true;
    fault.stderrWithoutReader = true;
    const Ended r = RunDemo(dir.path(),
                            {"--headless", "--trace", "--seed", "1", "--keys",
                             std::string(SPINDREL_SOURCE_DIR) + "/tests/data/answer_all.keys", "--record", recording},
                            fault);
    EXPECT_EQ(r.exitCode, 128 + SIGPIPE);
    EXPECT_EQ(r.signal, 0) << "not killed by the signal";
    // The first write is at the start, before a second picture: the
    // recording holds what was shown until the signal was noticed.
    const fs::path path = dir.path() / recording;
    ASSERT_TRUE(fs::exists(path));
    if (std::string(recording).ends_with(".gif")) {
      EXPECT_TRUE(DecodeGif(path.string()).ok);
    } else if (std::string(recording).ends_with(".mp4")) {
      EXPECT_NE(ProbeVideo(path.string())["duration"], "");
    } else {
      WholePictures(path);
    }
  }
}

// A full disk, as a file-size limit makes it: the recording is reported as
// stopped, the run goes on to its end (exit code 1 for the lost recording),
// and no cut file is left: a GIF or a video is removed, a folder keeps only
// whole pictures.
TEST(Endings, AFullDiskUnderARecordingLeavesNoCutFile) {
  // The pictures of a folder are small: the limit is set between the
  // smallest and the largest of a whole recording's.
  rlim_t pictureLimit = 0;
  {
    TempDir dir;
    ASSERT_EQ(RunDemo(dir.path(), {"--headless", "--record", "frames/"}, Fault{}).exitCode, 0);
    std::uintmax_t smallest = UINTMAX_MAX, largest = 0;
    for (const auto& entry : fs::directory_iterator(dir.path() / "frames")) {
      smallest = std::min(smallest, entry.file_size());
      largest = std::max(largest, entry.file_size());
    }
    ASSERT_LT(smallest, largest);
    pictureLimit = (smallest + largest) / 2;
  }
  struct Case {
    const char* recording;
    rlim_t limit;
  };
  for (const Case& c : {Case{"r.gif", 20'000}, Case{"r.mp4", 20'000}, Case{"frames/", pictureLimit}}) {
    SCOPED_TRACE(c.recording);
    TempDir dir;
    Fault fault;
    fault.sizeLimit = c.limit;
    const Ended r = RunDemo(dir.path(), {"--headless", "--trace", "--record", c.recording}, fault);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("spindrel: recording \".*\" (stopped|failed): "))) << r.err;
    EXPECT_NE(r.err.find("exit 0"), std::string::npos) << "the run went on to its end: " << r.err;
    const fs::path path = dir.path() / c.recording;
    if (std::string(c.recording).ends_with("/")) {
      ASSERT_TRUE(fs::is_directory(path));
      EXPECT_GE(WholePictures(path), 1) << "the pictures before the disk was full stay";
    } else {
      EXPECT_FALSE(fs::exists(path)) << "a cut recording was left";
      EXPECT_NE(r.err.find("(the unfinished file was removed)"), std::string::npos) << r.err;
    }
  }
}

// On a terminal a headless recording shows a progress line, and a video's
// encoder runs in threads of its own: however the run ends, the terminal's
// settings are as they were, and the progress line is taken away before the
// last message.
TEST(Endings, TheTerminalIsLeftAsItWas) {
  for (const int sig : {0, SIGINT, SIGTERM, SIGHUP}) {
    for (const char* recording : {"r.mp4", "r.gif"}) {
      SCOPED_TRACE(std::string(recording) + " signal " + std::to_string(sig));
      TempDir dir;
      int master = -1;
      int slave = -1;
      ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
      termios before{};
      ASSERT_EQ(::tcgetattr(slave, &before), 0);
      std::fflush(stdout);
      std::fflush(stderr);
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(master);
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
        if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
        gRaise = sig;
        std::string a[] = {"spindrel", "--headless", "--record", recording};
        char* argv[] = {a[0].data(), a[1].data(), a[2].data(), a[3].data(), nullptr};
        const int code = app::RunProgram(4, argv, &DrawingDemo);
        std::fflush(stderr);
        ::_exit(code);
      }
      // What the terminal shows, read until the program has ended and all
      // it wrote is read (the test keeps the terminal open to look at it).
      std::string screen;
      int status = 0;
      bool ended = false;
      for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
          char buf[4096];
          const ssize_t n = ::read(master, buf, sizeof buf);
          if (n <= 0) break;
          screen.append(buf, static_cast<std::size_t>(n));
        } else if (ended) {
          break;
        } else {
          ended = ::waitpid(pid, &status, WNOHANG) == pid;
        }
      }
      if (!ended) ::waitpid(pid, &status, 0);
      termios after{};
      ASSERT_EQ(::tcgetattr(slave, &after), 0);
      ::close(slave);
      ::close(master);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), sig == 0 ? 0 : 128 + sig) << screen;
      EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the terminal's settings changed";
      const auto progress = screen.rfind("\rrecording ");
      const auto cleared = screen.rfind("\r\x1b[K");
      ASSERT_NE(progress, std::string::npos) << screen;
      EXPECT_GT(cleared, progress) << "the progress line is taken away: " << screen;
      EXPECT_NE(screen.find("spindrel: recorded \"" + std::string(recording) + "\"", cleared), std::string::npos)
          << screen;
    }
  }
}

}  // namespace
}  // namespace spindrel::testing
