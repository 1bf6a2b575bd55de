/*
 * Tests the DOS-style file calls against real files in a temporary directory, and the
 * runtime-error report a failing call ends the program with. Every call that could end the program
 * runs inside InDir, in a forked child whose stdout goes to a file, so the exit code and the exact
 * report can be checked without ending the test process. Each test sets up TestPc before InDir so
 * the child starts from a copy of that machine, with settings such as fileFolder. The last tests
 * check how an error site's segment and offset come from the calling file's base name and line.
 */
#include "core/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "core/platform.h"
#include "core/runtime_error.h"
#include "tests/support/run_program.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;

// Runs `body` in `dir` in a child process with stdout captured; returns the
// exit code it ended with (nullopt if it returned) and its output. When the
// tests run as root the child gives up root first, so that permission bits
// bind it as they bind a user.
struct Captured {
  // nullopt when body returned instead of ending the process.
  std::optional<int> code;
  std::string out;
};

// The child's exit status when body returns; a real exit with 250 would read as a return, and 98
// and 99 mark the child's own setup failures.
constexpr int kReturned = 250;

Captured InDir(const fs::path& dir, const std::function<void()>& body) {
  // The output file lies next to dir, not in it, so checks on dir's contents see only what body
  // made.
  const fs::path outFile = dir.parent_path() / (dir.filename().string() + ".out");
  // Anything still buffered would otherwise be written twice, once by the parent and once by the
  // child.
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Drops group before user, since after setuid the process could no longer change its group.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    std::FILE* f = std::fopen(outFile.c_str(), "wb");
    // The working directory is changed only in the child, so relative names resolve in dir without
    // moving the test process.
    if (f == nullptr || ::chdir(dir.c_str()) != 0) ::_exit(98);
    ::dup2(::fileno(f), 1);
    // Stdout is redirected before body runs, so the runtime-error report lands in outFile.
    const std::optional<int> code = ExitCodeOf(body);
    std::fflush(stdout);
    ::_exit(code ? *code : kReturned);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Captured c;
  // A child ended by a signal gives -1, which is reported as an exit code.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code != kReturned) c.code = code;
  c.out = ReadFileText(outFile);
  fs::remove(outFile);
  return c;
}

// Reads exactly 64000 bytes, so a shorter file fails the read while a longer one passes.
void ReadImage(FileAccess access) {
  DosFile f;
  std::vector<std::uint8_t> buf(64000);
  OpenFile(f, "IMAGE.IMG", access);
  ReadBlock(f, buf.data(), buf.size());
  CloseFile(f);
}

// Fills every byte with 7, so a file of the right size is written from a known block.
void WriteImage() {
  DosFile f;
  std::vector<std::uint8_t> buf(64000, 7);
  CreateFile(f, "IMAGE.IMG");
  WriteBlock(f, buf.data(), buf.size());
  CloseFile(f);
}

// The report must be the whole output: a three-digit number, segment:offset as four uppercase hex
// digits each, a period and CRLF.
bool IsReport(const std::string& out, int number) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", number);
  return std::regex_match(out, std::regex(std::string(prefix) + "[0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"));
}

TEST(DosFiles, WriteThenReadRoundTrips) {
  TestPc t;
  TempDir dir;
  EXPECT_FALSE(FileExists((dir.path() / "IMAGE.IMG").string()));
  EXPECT_EQ(InDir(dir.path(), [] { WriteImage(); }).code, std::nullopt);
  EXPECT_EQ(fs::file_size(dir.path() / "IMAGE.IMG"), 64000u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1)
      << "no temporary file is left";
  EXPECT_TRUE(FileExists((dir.path() / "IMAGE.IMG").string()));
  EXPECT_EQ(InDir(dir.path(), [] { ReadImage(FileAccess::kReadWrite); }).code, std::nullopt);
}

TEST(DosFiles, RelativeNamesResolveInTheMachinesFolder) {
  TestPc t;
  TempDir dir;
  fs::create_directory(dir.path() / "cache");
  fs::permissions(dir.path() / "cache", fs::perms::all);  // the child gives up root
  t.pc.fileFolder = "cache";                              // relative to the process's working directory
  EXPECT_EQ(InDir(dir.path(), [] { WriteImage(); }).code, std::nullopt);
  EXPECT_EQ(fs::file_size(dir.path() / "cache/IMAGE.IMG"), 64000u);
  EXPECT_FALSE(fs::exists(dir.path() / "IMAGE.IMG"));
  EXPECT_EQ(InDir(dir.path(), [] { ReadImage(FileAccess::kRead); }).code, std::nullopt);
  EXPECT_EQ(InDir(dir.path(), [] { std::exit(FileExists("IMAGE.IMG") ? 0 : 1); }).code, 0);
  // An absolute name stands as it is.
  const std::string absolute = (dir.path() / "cache/IMAGE.IMG").string();
  EXPECT_EQ(ResolveFileName(absolute), absolute);
  // A relative name is joined to the folder with one slash, and a folder ending in a slash gets no
  // second one.
  EXPECT_EQ(ResolveFileName("PLASMA.IMG"), "cache/PLASMA.IMG");
  t.pc.fileFolder = "/var/cache/x/";
  EXPECT_EQ(ResolveFileName("PLASMA.IMG"), "/var/cache/x/PLASMA.IMG");
  t.pc.fileFolder.clear();
  EXPECT_EQ(ResolveFileName("PLASMA.IMG"), "PLASMA.IMG") << "the working directory, as before";
}

struct FailureCase {
  const char* name;
  std::function<void(const fs::path&)> setup;
  std::function<void()> action;
  int error;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DosFileFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DosFileFailure, EndsWithTheReportAndTheErrorNumber) {
  TestPc t;
  TempDir dir;
  // Setup runs in the parent, still as root if the tests are, so only the child's access is bound
  // by the permission bits it sets.
  GetParam().setup(dir.path());
  const Captured c = InDir(dir.path(), GetParam().action);
  // The expected number is both the exit code and the number printed in the report.
  EXPECT_EQ(c.code, GetParam().error);
  EXPECT_TRUE(IsReport(c.out, GetParam().error)) << c.out;
}

void MakeFile(const fs::path& p, std::size_t size) { std::ofstream(p, std::ios::binary) << std::string(size, 'x'); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DosFileFailure,
    ::testing::Values(FailureCase{"Missing", [](const fs::path&) {}, [] { ReadImage(FileAccess::kRead); }, 2},
                      FailureCase{"Short", [](const fs::path& d) { MakeFile(d / "IMAGE.IMG", 63999); },
                                  [] { ReadImage(FileAccess::kRead); }, 100},
                      FailureCase{"Directory", [](const fs::path& d) { fs::create_directory(d / "IMAGE.IMG"); },
                                  [] { ReadImage(FileAccess::kRead); }, 5},
                      FailureCase{"ReadOnlyOpenedForWriting",
                                  [](const fs::path& d) {
                                    MakeFile(d / "IMAGE.IMG", 64000);
                                    fs::permissions(d / "IMAGE.IMG", fs::perms::owner_read | fs::perms::group_read |
                                                                         fs::perms::others_read);
                                  },
                                  [] { ReadImage(FileAccess::kReadWrite); }, 5},
                      FailureCase{"UnwritableDirectory",
                                  [](const fs::path& d) {
                                    // The directory keeps read and search bits but loses every
                                    // write bit, so creating IMAGE.IMG in it must fail with error
                                    // 5.
                                    fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec |
                                                           fs::perms::group_read | fs::perms::group_exec |
                                                           fs::perms::others_read | fs::perms::others_exec);
                                  },
                                  [] { WriteImage(); }, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DosFiles, ALongerFileGivesItsFirstBlock) {
  TestPc t;
  TempDir dir;
  MakeFile(dir.path() / "IMAGE.IMG", 70000);
  EXPECT_EQ(InDir(dir.path(), [] { ReadImage(FileAccess::kRead); }).code, std::nullopt);
}

TEST(DosFiles, AReadOnlyFileCanBeOpenedForReading) {
  TestPc t;
  TempDir dir;
  MakeFile(dir.path() / "IMAGE.IMG", 64000);
  fs::permissions(dir.path() / "IMAGE.IMG", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(InDir(dir.path(), [] { ReadImage(FileAccess::kRead); }).code, std::nullopt);
}

TEST(DosFiles, AnAbandonedWriteLeavesNoFile) {
  TestPc t;
  TempDir dir;
  InDir(dir.path(), [] {
    DosFile f;
    std::vector<std::uint8_t> buf(64000);
    CreateFile(f, "IMAGE.IMG");
    WriteBlock(f, buf.data(), 1000);
    Pc().Shutdown();  // the program ends before the file is closed
  });
  // Empty means neither IMAGE.IMG nor any partial file was left when the machine shut down with
  // the file still open.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(DosFiles, ErrorSitesAreFixedAndDistinct) {
  const ErrorSite a = ErrorSite::From(CallSite::Current());
  const ErrorSite b = ErrorSite::From(CallSite::Current());
  EXPECT_EQ(a.segment, b.segment);
  // Same file, different lines: the segment is shared and the offset tells the two calls apart.
  EXPECT_NE(a.offset, b.offset);
  // The error number is padded to three digits and both parts to four uppercase hex digits.
  EXPECT_EQ(FormatRuntimeError(5, ErrorSite{0x1A2B, 0x00C}), "Runtime error 005 at 1A2B:000C.");
}

// The address names the calling file by its base name (a CRC of it) and the
// calling line, wherever the tree was built.
TEST(DosFiles, ErrorSiteIsTheCallersFileAndLine) {
  const CallSite here = CallSite::Current();
  // The line recorded is that of the Current() call itself.
  EXPECT_EQ(here.line, static_cast<std::uint32_t>(__LINE__ - 1));
  // The segment depends only on the base name, so this file's full build path and a bare name with
  // any line give the same segment.
  EXPECT_EQ(ErrorSite::From(here).segment, ErrorSite::From(CallSite{"dos_files_test.cpp", 1}).segment);
  const ErrorSite site = ErrorSite::From(CallSite{"/any/where/dos_files.cpp", 62});
  // The directory part is ignored, and the offset is the line number unchanged.
  EXPECT_EQ(site.segment, 0xB641);
  EXPECT_EQ(site.offset, 62);
  EXPECT_EQ(ErrorSite::From(CallSite{"platform.cpp", 7}).segment, 0xC0C1);

  TestPc t;
  TempDir dir;
  // Must stay exactly three lines above the OpenFile call in the lambda; moving either line breaks
  // the expected report.
  constexpr std::uint32_t kOpenLine = __LINE__ + 3;
  const Captured c = InDir(dir.path(), [] {
    DosFile f;
    OpenFile(f, "MISSING.IMG", FileAccess::kRead);
  });
  EXPECT_EQ(c.code, 2);
  // The site is the test's own call to OpenFile, this file's segment and the call's line, not a
  // place inside the file calls.
  EXPECT_EQ(c.out, FormatRuntimeError(2, ErrorSite{ErrorSite::From(here).segment, kOpenLine}) + "\r\n");
}

}  // namespace
}  // namespace spindrel::testing
