// --cache-dir: where the cache files go, the user's cache folder and what a
// folder that cannot hold them does.
#include "app/files/cache_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>

#include "tests/support/fault_child.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;

// Environment variables for the children started in its lifetime; a missing
// value removes the variable.
class ScopedEnvironment {
 public:
  // Each variable's current value is recorded before it is changed; an unset variable is recorded
  // as nullopt, so the destructor removes it again.
  explicit ScopedEnvironment(std::map<std::string, std::optional<std::string>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      Set(name, value);
    }
  }
  ~ScopedEnvironment() {
    // Puts back every recorded value, or removes variables that did not exist before.
    for (const auto& [name, value] : saved_) Set(name, value);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // A value replaces any existing one; nullopt removes the variable.
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// The standard answer-all arguments, followed by the test's own arguments.
std::vector<std::string> AnswerAllWith(std::vector<std::string> more) {
  std::vector<std::string> args = AnswerAllArgs();
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

bool IsReport(const std::string& out, int number) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", number);
  // regex_match requires the whole output to be this one line: the number as three digits with
  // leading zeros, two groups of four upper-case hex digits, a full stop and CR LF. For example, 3
  // needs "Runtime error 003 at " at the start.
  return std::regex_match(out, std::regex(std::string(prefix) + "[0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"));
}

// The child runs in dir, so the relative "cache" means dir/cache. The cache files must appear only
// there, while the snapshot file stays in the working folder.
TEST(CacheFolder, TheFilesGoThereAndSnapshotsStayInTheWorkingDirectory) {
  TempDir dir;
  fs::create_directory(dir.path() / "cache");
  const ChildResult r = RunInChild(dir.path(), AnswerAllWith({"--cache-dir", "cache", "--snapshot", "exit:end.txt"}));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(IsPlasmaImage(ReadFileText(dir.path() / "cache/PLASMA.IMG")));
  EXPECT_TRUE(IsMandelImage(ReadFileText(dir.path() / "cache/MANDEL.IMG")));
  EXPECT_FALSE(fs::exists(dir.path() / "PLASMA.IMG"));
  EXPECT_FALSE(fs::exists(dir.path() / "MANDEL.IMG"));
  EXPECT_TRUE(fs::exists(dir.path() / "end.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "cache/end.txt"));
}

TEST(CacheFolder, FilesAlreadyThereAreRead) {
  TempDir dir;
  fs::create_directory(dir.path() / "cache");
  // The prepared files must come out unchanged after the run, which shows they were read and not
  // generated again.
  std::ofstream(dir.path() / "cache/PLASMA.IMG", std::ios::binary) << SomePlasmaImage();
  std::ofstream(dir.path() / "cache/MANDEL.IMG", std::ios::binary) << SomeMandelImage();
  const ChildResult r = RunInChild(dir.path(), AnswerAllWith({"--cache-dir", (dir.path() / "cache").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFileText(dir.path() / "cache/PLASMA.IMG"), SomePlasmaImage()) << "read, not written again";
  EXPECT_EQ(ReadFileText(dir.path() / "cache/MANDEL.IMG"), SomeMandelImage());
}

TEST(CacheFolder, TheUserCacheFolderIsCreatedWhenMissing) {
  TempDir dir;
  // The path has a space and a dot so that the folder name is taken as it is. None of the folders
  // exist yet, so each level must be created.
  const ScopedEnvironment env({{"XDG_CACHE_HOME", (dir.path() / "home/.my cache").string()}});
  const ChildResult r = RunInChild(dir.path(), AnswerAllWith({"--cache-dir", "@user-cache"}));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const fs::path folder = dir.path() / "home/.my cache/spindrel";
  EXPECT_TRUE(IsPlasmaImage(ReadFileText(folder / "PLASMA.IMG")));
  EXPECT_TRUE(IsMandelImage(ReadFileText(folder / "MANDEL.IMG")));
  // The created folder must allow only its owner to read, write and search it.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << "private to the user";
  EXPECT_FALSE(fs::exists(dir.path() / "PLASMA.IMG"));
}

TEST(CacheFolder, WithoutXdgCacheHomeTheUserCacheIsInTheHomeFolder) {
  TempDir dir;
  // A relative path in XDG_CACHE_HOME does not count.
  const ScopedEnvironment env({{"XDG_CACHE_HOME", "relative/ignored"}, {"HOME", (dir.path() / "me").string()}});
  fs::create_directory(dir.path() / "me");
  const ChildResult r = RunInChild(dir.path(), AnswerAllWith({"--cache-dir", "@user-cache"}));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(IsPlasmaImage(ReadFileText(dir.path() / "me/.cache/spindrel/PLASMA.IMG")));
  EXPECT_FALSE(fs::exists(dir.path() / "relative"));
}

// A folder that cannot hold the files ends the first run at the plasma scene
// with the run-time error report of a failed file, as DOS gives it.
struct BadFolder {
  // The case name, which the tests are named after.
  const char* name;
  // Prepares the test's folder before the child starts.
  std::function<void(const fs::path&)> setup;
  std::string value;  // of --cache-dir
  ChildOptions options;
  // When it is set, XDG_CACHE_HOME is this path inside the test's folder; when it is not set, the
  // variable is removed for the child.
  std::optional<std::string> xdgCacheHome;  // within the test's folder
  // The expected exit code, which is also the error number in the report.
  int exitCode;
};

// Prints only the case name, so failure messages do not dump the lambda.
void PrintTo(const BadFolder& c, std::ostream* os) { *os << c.name; }

class CacheFolderBad : public ::testing::TestWithParam<BadFolder> {};

TEST_P(CacheFolderBad, EndsWithTheDosErrorOfTheFailedFile) {
  const BadFolder& c = GetParam();
  TempDir dir;
  c.setup(dir.path());
  const ScopedEnvironment env(
      {{"XDG_CACHE_HOME", c.xdgCacheHome ? std::optional((dir.path() / *c.xdgCacheHome).string()) : std::nullopt}});
  const ChildResult r = RunInChild(dir.path(), AnswerAllWith({"--cache-dir", c.value}), c.options);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
  EXPECT_TRUE(IsReport(r.out, c.exitCode)) << r.out;
  // The trace line shows that the scenes before the plasma had run.
  EXPECT_NE(r.err.find("trace 0.000769 scene signature"), std::string::npos) << "the demo ran up to there";
  // The plasma scene's trace line must come right before the program's own message.
  EXPECT_NE(r.err.find("scene plasma\nspindrel: "), std::string::npos) << "ended in the plasma scene:\n" << r.err;
  // The mandel scene never starts, so its cache file is never reached.
  EXPECT_EQ(r.err.find("scene mandel"), std::string::npos) << r.err;
}

// Permission bits do not stop a root process, so the read-only case runs its child without root.
ChildOptions AsUser() {
  ChildOptions o;
  o.dropRoot = true;
  return o;
}

const auto kNothing = [](const fs::path&) {};
// Puts a regular file where the folder should be, both for the named "cache" and for the user
// cache under XDG_CACHE_HOME.
const auto kFileNamedCache = [](const fs::path& d) { std::ofstream(d / "cache") << "a file"; };

INSTANTIATE_TEST_SUITE_P(Cases, CacheFolderBad,
                         ::testing::Values(
                             // A named folder is not created: path not found.
                             BadFolder{"MissingFolder", kNothing, "no/such/folder", {}, {}, 3},
                             BadFolder{"AFileNotAFolder", kFileNamedCache, "cache", {}, {}, 3},
                             // Hostile names: longer than a folder name may be, a link to itself.
                             BadFolder{"NameTooLong", kNothing, std::string(300, 'n'), {}, {}, 3},
                             BadFolder{"ALinkToItself",
                                       [](const fs::path& d) { fs::create_directory_symlink("cache", d / "cache"); },
                                       "cache",
                                       {},
                                       {},
                                       3},
                             BadFolder{"ReadOnlyFolder",
                                       [](const fs::path& d) {
                                         // Read and search are allowed, but writing is not, so
                                         // only creating PLASMA.IMG fails.
                                         fs::create_directory(d / "cache");
                                         fs::permissions(d / "cache",
                                                         fs::perms::owner_read | fs::perms::owner_exec |
                                                             fs::perms::group_read | fs::perms::group_exec |
                                                             fs::perms::others_read | fs::perms::others_exec);
                                       },
                                       "cache",
                                       AsUser(),
                                       {},
                                       5},
                             // The user's cache folder that cannot be made: a warning, then the
                             // same error.
                             BadFolder{"UserCacheUnderAFile", kFileNamedCache, "@user-cache", {}, "cache", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CacheFolder, AUserCacheThatCannotBeMadeIsNamedOnStderr) {
  TempDir dir;
  // XDG_CACHE_HOME names a regular file, so the spindrel folder below it cannot be created.
  std::ofstream(dir.path() / "cache") << "a file";
  const ScopedEnvironment env({{"XDG_CACHE_HOME", (dir.path() / "cache").string()}});
  const ChildResult r = RunInChild(dir.path(), AnswerAllWith({"--cache-dir", "@user-cache"}));
  EXPECT_EQ(r.exitCode, 3);
  // rfind at position 0 checks that stderr begins with this message.
  EXPECT_EQ(r.err.rfind(
                "spindrel: cannot create the folder \"" + (dir.path() / "cache").string() + "\": Not a directory\n", 0),
            0u)
      << r.err;
}

TEST(CacheFolder, AnEmptyNameIsAUsageError) {
  TempDir dir;
  // An empty value is rejected while the arguments are parsed, with exit code 2, before any scene
  // traces.
  const ChildResult r = RunInChild(dir.path(), {"--headless", "--trace", "--cache-dir", ""});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--cache-dir: expected a folder or @user-cache"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("trace "), std::string::npos) << "nothing ran";
}

TEST(CacheFolder, ResolvesOnlyTheUserCacheValue) {
  std::string folder, warning, error;
  // Only the exact value @user-cache is resolved; every other string comes back unchanged, and the
  // call succeeds.
  ASSERT_TRUE(app::ResolveCacheFolder("some/where", folder, warning, error));
  EXPECT_EQ(folder, "some/where");
  ASSERT_TRUE(app::ResolveCacheFolder("./@user-cache", folder, warning, error));
  EXPECT_EQ(folder, "./@user-cache") << "a folder of that name can still be named";
}

}  // namespace
}  // namespace spindrel::testing
