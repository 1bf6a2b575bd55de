// Runs the built program in a child process under a fault: a limit on the
// size of the files it writes (a full disk), without root's privileges (so
// that permission bits bind it when the suite runs as root), in a working
// directory that has been removed. Also what a run leaves behind: the cache
// files and their checks.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace spindrel::testing {

struct ChildOptions {
  bool dropRoot = false;                // run as nobody when the suite runs as root
  std::optional<rlim_t> fileSizeLimit;  // bytes; writes past it fail (SIGXFSZ ignored)
  bool removeWorkingDirectory = false;  // the directory is gone once the child is in it
};

struct ChildResult {
  int exitCode = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

inline ChildResult RunInChild(const std::filesystem::path& dir, const std::vector<std::string>& args,
                              const ChildOptions& options = {}) {
  TempDir outputs;  // stdout and stderr live outside `dir`
  const auto outPath = outputs.path() / "stdout";
  const auto errPath = outputs.path() / "stderr";
  std::vector<std::string> argvStrings{SPINDREL_BINARY};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(121);
    if (options.removeWorkingDirectory && ::rmdir(dir.c_str()) != 0) ::_exit(122);
    if (options.dropRoot && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(123);
    }
    if (options.fileSizeLimit) {
      const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(124);
      std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildResult r;
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = ReadFileText(outPath);
  r.err = ReadFileText(errPath);
  return r;
}

// The key script that answers every scene, as program arguments.
inline std::vector<std::string> AnswerAllArgs(std::uint32_t seed = 1) {
  return {"--headless",         "--trace", "--seed",
          std::to_string(seed), "--keys",  std::string(SPINDREL_SOURCE_DIR) + "/tests/data/answer_all.keys"};
}

// A plasma image as the generator makes them: values 1..127.
inline bool IsPlasmaImage(const std::string& bytes) {
  return bytes.size() == 64000 &&
         std::all_of(bytes.begin(), bytes.end(), [](unsigned char c) { return c >= 1 && c <= 127; });
}

// A Mandelbrot image as the renderer makes them: values 1..16, row 199 - y
// the same as row y.
inline bool IsMandelImage(const std::string& bytes) {
  if (bytes.size() != 64000) return false;
  if (!std::all_of(bytes.begin(), bytes.end(), [](unsigned char c) { return c >= 1 && c <= 16; })) return false;
  for (int y = 0; y < 100; ++y) {
    if (bytes.compare(static_cast<std::size_t>(320 * y), 320, bytes, static_cast<std::size_t>(320 * (199 - y)), 320) !=
        0) {
      return false;
    }
  }
  return true;
}

// Made-up cache files that pass those checks, for runs that should read them.
inline std::string SomePlasmaImage() {
  std::string bytes(64000, '\0');
  for (int i = 0; i < 64000; ++i) bytes[i] = static_cast<char>(1 + (i % 320 + i / 320) % 127);
  return bytes;
}

inline std::string SomeMandelImage() {
  std::string bytes(64000, '\0');
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) bytes[320 * y + x] = static_cast<char>(1 + (x + std::min(y, 199 - y)) % 16);
  }
  return bytes;
}

// Every file in `dir` with its contents.
inline std::map<std::string, std::string> Listing(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    files[e.path().filename().string()] = e.is_regular_file() ? ReadFileText(e.path()) : std::string("<dir>");
  }
  return files;
}

}  // namespace spindrel::testing
