// A first run of the program (both images computed and written) stopped by
// SIGTERM, SIGINT, SIGHUP or SIGKILL at each moment a run goes through: every scene
// start (from the trace) and every change in its directory (from inotify:
// the cache files created, written, closed, put in place). Whatever the
// moment, each cache file is afterwards either absent or complete and
// correct, and the next run plays the whole demo.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/fault_child.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;

struct StoppedRun {
  int moments = 0;  // moments seen in the whole run
  bool signalled = false;
  int exitCode = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs a first run in `dir`; sends `sig` at moment number `at` (1-based; 0
// never). Each trace line on stderr and each inotify event in `dir` is one
// moment; the signal goes as soon as the moment is seen, while the program
// runs on.
StoppedRun RunAndSignal(const fs::path& dir, int sig, int at) {
  TempDir outputs;
  const auto outPath = outputs.path() / "stdout";
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0 ||
      ::inotify_add_watch(watch, dir.c_str(),
                          IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE) < 0) {
    ADD_FAILURE() << "inotify";
  }
  std::vector<std::string> argvStrings{SPINDREL_BINARY};
  for (const std::string& a : AnswerAllArgs()) argvStrings.push_back(a);
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(pipeFds[1], 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);

  StoppedRun run;
  auto moment = [&] {
    if (++run.moments == at && !run.signalled) {
      ::kill(pid, sig);
      run.signalled = true;
    }
  };
  std::string partial;
  bool open = true;
  while (open) {
    pollfd fds[2] = {{pipeFds[0], POLLIN, 0}, {watch, POLLIN, 0}};
    // The limit only guards against a hung child; a run takes well under it.
    if (::poll(fds, 2, 120'000) <= 0) {
      ADD_FAILURE() << "the program neither wrote nor exited";
      ::kill(pid, SIGKILL);
      break;
    }
    if (fds[1].revents & POLLIN) {
      alignas(inotify_event) char buf[4096];
      for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;) {
        for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
          moment();
        }
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buf[4096];
      const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
      if (n <= 0) {
        open = false;
      } else {
        run.err.append(buf, static_cast<std::size_t>(n));
        partial.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1)) {
          if (partial.rfind("trace ", 0) == 0) moment();
        }
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(pipeFds[0]);
  ::close(watch);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = ReadFileText(outPath);
  return run;
}

// Each cache file is absent, or complete and correct.
void ExpectCacheFilesAbsentOrComplete(const fs::path& dir) {
  const auto files = Listing(dir);
  if (files.count("PLASMA.IMG")) {
    EXPECT_TRUE(IsPlasmaImage(files.at("PLASMA.IMG"))) << "PLASMA.IMG";
  }
  if (files.count("MANDEL.IMG")) {
    EXPECT_TRUE(IsMandelImage(files.at("MANDEL.IMG"))) << "MANDEL.IMG";
  }
}

struct SignalCase {
  const char* name;
  int sig;
  int exitCode;  // when the program notices it; -1 for a signal that cannot be caught
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class FaultSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(FaultSignals, AtEveryMomentOfAFirstRunTheCacheFilesStayWhole) {
  const SignalCase& c = GetParam();
  int moments = 0;
  {
    TempDir dir;
    const StoppedRun whole = RunAndSignal(dir.path(), c.sig, 0);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    moments = whole.moments;
  }
  ASSERT_GE(moments, 14) << "eleven scene starts, the exit, and the cache files being written";
  int stopped = 0;
  for (int at = 1; at <= moments; ++at) {
    SCOPED_TRACE("signal at moment " + std::to_string(at) + " of " + std::to_string(moments));
    TempDir dir;
    const StoppedRun run = RunAndSignal(dir.path(), c.sig, at);
    if (run.exitCode == 0) {
      // The whole run takes a few host milliseconds: a signal sent at one of
      // the last moments may find it already over, on a busy machine more
      // often than on an idle one.
    } else if (c.exitCode < 0) {
      EXPECT_EQ(run.signal, c.sig);
      ++stopped;
    } else {
      EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
      EXPECT_NE(run.err.find("exit " + std::to_string(c.exitCode)), std::string::npos) << run.err;
      ++stopped;
    }
    EXPECT_EQ(run.out, "") << "no run-time error report";
    ExpectCacheFilesAbsentOrComplete(dir.path());
    // Nothing else: an unfinished cache file has no name until it is
    // complete, so not even a kill leaves a stray file.
    for (const auto& [name, bytes] : Listing(dir.path())) {
      EXPECT_TRUE(name == "PLASMA.IMG" || name == "MANDEL.IMG") << "left behind: " << name;
    }
    // The next run finds whatever is there usable and completes the cache.
    const auto before = Listing(dir.path());
    const ChildResult next = RunInChild(dir.path(), AnswerAllArgs());
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    const auto after = Listing(dir.path());
    ASSERT_TRUE(after.count("PLASMA.IMG") && after.count("MANDEL.IMG"));
    EXPECT_TRUE(IsPlasmaImage(after.at("PLASMA.IMG")));
    EXPECT_TRUE(IsMandelImage(after.at("MANDEL.IMG")));
    if (before.count("PLASMA.IMG")) {
      EXPECT_EQ(after.at("PLASMA.IMG"), before.at("PLASMA.IMG"));
    }
  }
  EXPECT_GE(stopped, moments / 2) << "the signal stopped the run at most moments";
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultSignals,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM, 128 + SIGTERM},
                                           SignalCase{"SIGINT", SIGINT, 128 + SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP, 128 + SIGHUP},
                                           SignalCase{"SIGKILL", SIGKILL, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace spindrel::testing
