// The whole program against file faults around its two cache files: a full
// disk while a cache file is written, read-only and missing directories,
// read-only, unreadable, short and misnamed cache files. Each ends the way the
// program promises (the run-time error report and its number, or a normal
// run), and never leaves a partial cache file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "core/dos_files.h"
#include "tests/support/fault_child.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

void ReadOnly(const fs::path& p) {
  fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read |
                         (fs::is_directory(p) ? fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec
                                              : fs::perms::none));
}

std::string LastScene(const std::string& err) {
  std::string last;
  const std::regex re(R"(trace \d+\.\d{6} scene (\w+))");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator(); ++it) {
    last = (*it)[1];
  }
  return last;
}

bool IsReport(const std::string& out, int number) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", number);
  return std::regex_match(out, std::regex(std::string(prefix) + "[0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"));
}

enum class After { kUnchanged, kBothComplete, kNoCacheWritten };

struct FileFault {
  const char* name;
  std::function<void(const fs::path&)> setup;
  ChildOptions options;
  int exitCode;
  const char* lastScene;  // where it ends
  After after;
};

void PrintTo(const FileFault& c, std::ostream* os) { *os << c.name; }

class FaultFiles : public ::testing::TestWithParam<FileFault> {};

TEST_P(FaultFiles, EndsAsPromisedAndLeavesNoPartialFile) {
  const FileFault& c = GetParam();
  TempDir dir;
  c.setup(dir.path());
  const auto before = Listing(dir.path());
  const ChildResult r = RunInChild(dir.path(), AnswerAllArgs(), c.options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
  EXPECT_EQ(LastScene(r.err), c.lastScene) << r.err;
  if (c.exitCode == 0) {
    EXPECT_EQ(r.out, "");
  } else {
    EXPECT_TRUE(IsReport(r.out, c.exitCode)) << r.out;
    EXPECT_NE(r.err.find("spindrel: "), std::string::npos) << "a plain explanation follows on stderr:\n" << r.err;
  }
  if (c.options.removeWorkingDirectory) return;
  const auto after = Listing(dir.path());
  switch (c.after) {
    case After::kUnchanged: EXPECT_EQ(after, before); break;
    case After::kBothComplete:
      ASSERT_EQ(after.size(), 2u);
      EXPECT_TRUE(IsPlasmaImage(after.at("PLASMA.IMG")));
      EXPECT_TRUE(IsMandelImage(after.at("MANDEL.IMG")));
      break;
    case After::kNoCacheWritten:
      // What was there is still there, and nothing else: no partial file
      // under any name.
      EXPECT_EQ(after, before);
      break;
  }
}

const auto kNothing = [](const fs::path&) {};
const auto kPlasmaOnly = [](const fs::path& d) { Write(d / "PLASMA.IMG", SomePlasmaImage()); };
const auto kBothCaches = [](const fs::path& d) {
  Write(d / "PLASMA.IMG", SomePlasmaImage());
  Write(d / "MANDEL.IMG", SomeMandelImage());
};

ChildOptions FileSizeLimit(rlim_t bytes) {
  ChildOptions o;
  o.fileSizeLimit = bytes;
  return o;
}

ChildOptions AsUser() {
  ChildOptions o;
  o.dropRoot = true;
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultFiles,
    ::testing::Values(
        // A full disk: the write of the image falls short (error 101). (The limit
        // binds the captured output too, so it leaves room for the trace.)
        FileFault{"FullDiskWritingPlasma", kNothing, FileSizeLimit(20000), 101, "plasma", After::kNoCacheWritten},
        FileFault{"DiskAlmostFullWritingPlasma", kNothing, FileSizeLimit(1000), 101, "plasma", After::kNoCacheWritten},
        FileFault{"FullDiskWritingMandel", kPlasmaOnly, FileSizeLimit(63999), 101, "mandel", After::kNoCacheWritten},
        FileFault{"RoomForTheImages", kNothing, FileSizeLimit(64000), 0, "credits", After::kBothComplete},
        // Directories: nothing can be created in a read-only one (error 5),
        // but cache files already there are read.
        FileFault{"ReadOnlyDirectoryFirstRun", [](const fs::path& d) { ReadOnly(d); }, AsUser(), 5, "plasma",
                  After::kUnchanged},
        FileFault{"ReadOnlyDirectoryWithCaches",
                  [](const fs::path& d) {
                    kBothCaches(d);
                    ReadOnly(d);
                  },
                  AsUser(), 0, "credits", After::kUnchanged},
        FileFault{"ReadOnlyDirectoryWithPlasmaOnly",
                  [](const fs::path& d) {
                    kPlasmaOnly(d);
                    ReadOnly(d);
                  },
                  AsUser(), 5, "mandel", After::kUnchanged},
        // Cache files: read-only ones serve; unreadable, short ones and
        // directories of their names are errors.
        FileFault{"ReadOnlyCacheFiles",
                  [](const fs::path& d) {
                    kBothCaches(d);
                    ReadOnly(d / "PLASMA.IMG");
                    ReadOnly(d / "MANDEL.IMG");
                  },
                  AsUser(), 0, "credits", After::kUnchanged},
        FileFault{"UnreadablePlasmaFile",
                  [](const fs::path& d) {
                    kPlasmaOnly(d);
                    fs::permissions(d / "PLASMA.IMG", fs::perms::none);
                  },
                  AsUser(), 5, "plasma", After::kUnchanged},
        FileFault{"ShortMandelFile",
                  [](const fs::path& d) {
                    kPlasmaOnly(d);
                    Write(d / "MANDEL.IMG", SomeMandelImage().substr(0, 63999));
                  },
                  ChildOptions{}, 100, "mandel", After::kUnchanged},
        FileFault{"DirectoryNamedPlasma", [](const fs::path& d) { fs::create_directory(d / "PLASMA.IMG"); },
                  ChildOptions{}, 5, "plasma", After::kUnchanged},
        // The working directory removed under the program: the first cache
        // file cannot be created (the path is not found).
        FileFault{"RemovedWorkingDirectory", kNothing, ChildOptions{false, std::nullopt, true}, 3, "plasma",
                  After::kUnchanged}),
    [](const auto& info) { return std::string(info.param.name); });

// A created file has no name until it is complete and closed; it then
// replaces a file of its name whole.
TEST(FaultFiles, ACreatedFileIsNamedOnlyWhenClosed) {
  TestPc t;
  for (const bool existing : {false, true}) {
    TempDir dir;
    const fs::path path = dir.path() / "IMAGE.IMG";
    if (existing) Write(path, std::string(100, 'o'));
    const auto before = Listing(dir.path());
    DosFile f;
    CreateFile(f, path.string());
    const std::vector<std::uint8_t> image(64000, 7);
    WriteBlock(f, image.data(), image.size());
    EXPECT_EQ(Listing(dir.path()), before) << "while it is written, nothing shows";
    CloseFile(f);
    const auto after = Listing(dir.path());
    ASSERT_EQ(after.size(), 1u) << existing;
    EXPECT_EQ(after.at("IMAGE.IMG"), std::string(64000, '\7')) << existing;
  }
}

}  // namespace
}  // namespace spindrel::testing
