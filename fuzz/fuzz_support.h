// What the fuzz targets share: a scratch directory for the files they make,
// a machine on the tests' scripted host, a key at a given virtual time, and
// the program's end caught as an exit code.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/machine.h"
#include "core/vga.h"
#include "scenes/program_globals.h"
#include "tests/support/scripted_host.h"

namespace spindrel::fuzz {

// Moves into a fresh directory of its own (in memory where the system has
// /dev/shm) and sends the run-time error reports on standard output away.
// The directory goes when the process exits.
inline void EnterScratchDirectory() {
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  static std::string dir = (base / "spindrel-fuzz-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr || ::chdir(dir.c_str()) != 0) std::abort();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

inline void WriteWholeFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// Space, typed at a fixed virtual time (and every 0.1 s after, should the
// first be taken) to end a scene that runs until a key.
inline void PressSpaceFrom(testing::ScriptedHost& host, Nanos at) {
  host.PressEvery(at, 100 * kNanosPerMilli, KeyStroke{' ', 57});
}

// A machine as the program starts it, with all program state reset and a
// fixed seed.
struct FreshMachine {
  Machine pc;
  explicit FreshMachine(HostPort& host) : pc(host) {
    ResetProgramGlobals();
    pc.fixedSeed = 1;
    pc.randSeed = 1;
  }
  ~FreshMachine() { pc.Shutdown(); }
};

// Runs `body`; the exit code if it ended the program, nullopt if it returned.
template <typename Body>
std::optional<int> ExitCodeOf(Body body) {
  try {
    body();
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return std::nullopt;
}

}  // namespace spindrel::fuzz
