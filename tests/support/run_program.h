// Runs the built program as a user would, in a fresh temporary directory, and
// collects its exit code, standard output and standard error.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace spindrel::testing {

struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "spindrel-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
    // Open to all, so that a test may run a child without root's privileges in it.
    std::filesystem::permissions(path_, std::filesystem::perms::all);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// `args` is a shell-quoted argument string. Runs in `dir`.
inline ProgramResult RunSpindrel(const std::string& args, const std::filesystem::path& dir,
                                 const std::string& stdinText = "") {
  const auto in = dir / ".stdin";
  const auto out = dir / ".stdout";
  const auto err = dir / ".stderr";
  std::ofstream(in, std::ios::binary) << stdinText;
  const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(SPINDREL_BINARY) + "' " + args + " <'" +
                          in.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(cmd.c_str());
  ProgramResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFileText(out);
  r.err = ReadFileText(err);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

// The trace lines of a run's standard error.
inline std::vector<std::string> TraceLines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("trace ")) lines.push_back(line);
  }
  return lines;
}

}  // namespace spindrel::testing
