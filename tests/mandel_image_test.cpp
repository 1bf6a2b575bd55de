// The Mandelbrot image: the computed counts and their mirror, and the cache
// file "MANDEL.IMG" with its failures.
#include "scenes/mandel/mandel_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<MandelPicture> RenderedImage() {
  auto image = std::make_unique<MandelPicture>();
  image->fill(0xEE);
  RenderMandelbrot(*image, 16, -2.0, 1.25, 2.5, -2.5);
  return image;
}

std::uint8_t At(const MandelPicture& image, int x, int y) { return image[static_cast<std::size_t>(x + 320 * y)]; }

struct PixelCase {
  int x, y;
  int count;
};

TEST(MandelRender, CountsAtKnownPoints) {
  TestPc t;
  const auto image = RenderedImage();
  const PixelCase cases[] = {
      {0, 0, 1},                       // -2.0 + 1.25i escapes after the first iteration
      {0, 199, 1},                     // its mirror
      {319, 0, 2},                     // 0.5 + 1.25i
      {319, 99, 5},                    // 0.5 + 0.00628i, just above the real axis
      {319, 100, 5},                   // its mirror, just below
      {191, 99, 16},                   // near -0.50 on the real axis: inside the set
      {191, 100, 16}, {100, 100, 16},  // near -1.22 on the real axis
  };
  for (const PixelCase& c : cases) {
    EXPECT_EQ(At(*image, c.x, c.y), c.count) << "pixel (" << c.x << ", " << c.y << ")";
  }
}

TEST(MandelRender, EveryCountIsOneToSixteenAndTheLowerHalfMirrorsTheUpper) {
  TestPc t;
  const auto image = RenderedImage();
  const auto [lo, hi] = std::minmax_element(image->begin(), image->end());
  EXPECT_EQ(*lo, 1);
  EXPECT_EQ(*hi, 16);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(At(*image, x, y), At(*image, x, 199 - y)) << "column " << x << ", rows " << y << " and " << 199 - y;
    }
  }
}

TEST(MandelRender, EveryValueOccurs) {
  // The counts cover the whole range: every escape time from 1 to 15 and the
  // set itself.
  TestPc t;
  const auto image = RenderedImage();
  for (int v = 1; v <= 16; ++v) EXPECT_NE(std::count(image->begin(), image->end(), v), 0) << "count " << v;
}

TEST(MandelRender, TheLimitCapsTheCount) {
  TestPc t;
  auto image = std::make_unique<MandelPicture>();
  RenderMandelbrot(*image, 3, -2.0, 1.25, 2.5, -2.5);
  EXPECT_EQ(*std::max_element(image->begin(), image->end()), 3);
  EXPECT_EQ(At(*image, 191, 99), 3);
  EXPECT_EQ(At(*image, 0, 0), 1);
}

// --- The cache file ---------------------------------------------------------------------

// Each test runs in a fresh directory of its own.
class MandelCache : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mandel_cache_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }

  static void WriteCache(const std::vector<std::uint8_t>& bytes, const char* name = kMandelFileName) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<std::uint8_t> ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Names in the directory, to see that nothing was left or added.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
  }

  // The outcome of LoadOrMakeMandel: exit code (nullopt when it returned),
  // the report on standard output and the explanation on standard error.
  struct Outcome {
    std::optional<int> exit;
    std::string out, err;
  };
  Outcome Load(MandelPicture& image) {
    Outcome o;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    o.exit = ExitCodeOf([&] { LoadOrMakeMandel(image); });
    o.err = ::testing::internal::GetCapturedStderr();
    o.out = ::testing::internal::GetCapturedStdout();
    return o;
  }

  // Access checks do not apply to root: while one of these lives, a test run
  // as root acts as an ordinary user (nobody) that owns the test directory.
  class AsOrdinaryUser {
   public:
    explicit AsOrdinaryUser(const fs::path& dir) {
      if (::geteuid() != 0) return;
      active_ = ::chown(dir.c_str(), kNobody, kNobody) == 0 && ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    }
    ~AsOrdinaryUser() {
      if (!active_) return;
      if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

   private:
    static constexpr uid_t kNobody = 65534;
    bool active_ = false;
  };

  fs::path dir_;
  fs::path old_;
};

// "Runtime error NNN at SSSS:OOOO." and a line end.
::testing::AssertionResult IsReport(const std::string& out, int number) {
  char head[32];
  std::snprintf(head, sizeof head, "Runtime error %03d at ", number);
  const std::string h = head;
  if (out.size() != h.size() + 12 || out.compare(0, h.size(), h) != 0 || out[h.size() + 4] != ':' ||
      out.compare(out.size() - 3, 3, ".\r\n") != 0) {
    return ::testing::AssertionFailure() << "report was \"" << out << "\"";
  }
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) {
    const char c = out[h.size() + i];
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::islower(static_cast<unsigned char>(c))) {
      return ::testing::AssertionFailure() << "location in \"" << out << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(MandelCache, AFirstRunRendersAndWritesTheWholeImage) {
  TestPc t;
  auto image = std::make_unique<MandelPicture>();
  const Outcome o = Load(*image);
  EXPECT_FALSE(o.exit.has_value());
  EXPECT_EQ(o.out, "");
  const auto expected = RenderedImage();
  EXPECT_TRUE(*image == *expected);
  const std::vector<std::uint8_t> file = ReadFile(kMandelFileName);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), expected->begin(), expected->end()));
  EXPECT_EQ(Entries(), std::vector<std::string>{kMandelFileName});  // no temporary file left
}

TEST_F(MandelCache, AnExistingFileIsReadAsItStandsAndNeitherRenderedNorWritten) {
  // Bytes no renderer would produce, 0 and above 16 among them.
  const std::vector<std::uint8_t> bytes = Pattern(kMandelImageBytes);
  WriteCache(bytes);
  struct stat before {};
  ASSERT_EQ(::stat(kMandelFileName, &before), 0);
  TestPc t;
  auto image = std::make_unique<MandelPicture>();
  const Outcome o = Load(*image);
  EXPECT_FALSE(o.exit.has_value());
  EXPECT_TRUE(std::equal(image->begin(), image->end(), bytes.begin(), bytes.end()));
  // Rendering would have cost 64000 counted writes (64 virtual ms).
  EXPECT_LT(t.pc.Now(), kNanosPerMilli);
  struct stat after {};
  ASSERT_EQ(::stat(kMandelFileName, &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(ReadFile(kMandelFileName), bytes);
  EXPECT_EQ(Entries(), std::vector<std::string>{kMandelFileName});
}

TEST_F(MandelCache, ALongerFileGivesItsFirst64000Bytes) {
  const std::vector<std::uint8_t> bytes = Pattern(kMandelImageBytes + 500);
  WriteCache(bytes);
  TestPc t;
  auto image = std::make_unique<MandelPicture>();
  const Outcome o = Load(*image);
  EXPECT_FALSE(o.exit.has_value());
  EXPECT_TRUE(std::equal(image->begin(), image->end(), bytes.begin(), bytes.begin() + kMandelImageBytes));
}

TEST_F(MandelCache, AShortFileEndsWithError100AndSaysHowToRecover) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{63999}}) {
    SCOPED_TRACE(size);
    WriteCache(Pattern(size));
    TestPc t;
    auto image = std::make_unique<MandelPicture>();
    const Outcome o = Load(*image);
    EXPECT_EQ(o.exit, 100);
    EXPECT_TRUE(IsReport(o.out, 100));
    EXPECT_NE(o.err.find("MANDEL.IMG"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(std::to_string(size) + " bytes"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("deleting it makes the next run compute the image again"), std::string::npos) << o.err;
    EXPECT_EQ(ReadFile(kMandelFileName).size(), size);  // left as it was
  }
}

TEST_F(MandelCache, AReadOnlyFileIsRead) {
  const std::vector<std::uint8_t> bytes = Pattern(kMandelImageBytes);
  WriteCache(bytes);
  ASSERT_EQ(::chmod(kMandelFileName, 0444), 0);
  TestPc t;
  auto image = std::make_unique<MandelPicture>();
  Outcome o;
  {
    AsOrdinaryUser user(dir_);
    o = Load(*image);
  }
  EXPECT_FALSE(o.exit.has_value()) << o.out << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(std::equal(image->begin(), image->end(), bytes.begin(), bytes.end()));
}

TEST_F(MandelCache, ADirectoryOfThatNameEndsWithError5) {
  ASSERT_TRUE(fs::create_directory(kMandelFileName));
  TestPc t;
  auto image = std::make_unique<MandelPicture>();
  const Outcome o = Load(*image);
  EXPECT_EQ(o.exit, 5);
  EXPECT_TRUE(IsReport(o.out, 5));
  EXPECT_NE(o.err.find("MANDEL.IMG"), std::string::npos) << o.err;
  EXPECT_TRUE(fs::is_directory(kMandelFileName));
}

TEST_F(MandelCache, AnUnwritableDirectoryEndsWithError5AfterRendering) {
  TestPc t;
  auto image = std::make_unique<MandelPicture>();
  Outcome o;
  {
    AsOrdinaryUser user(dir_);
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    o = Load(*image);
  }
  EXPECT_EQ(o.exit, 5);
  EXPECT_TRUE(IsReport(o.out, 5));
  EXPECT_NE(o.err.find("MANDEL.IMG"), std::string::npos) << o.err;
  const auto expected = RenderedImage();
  EXPECT_TRUE(*image == *expected);  // the file is created only after rendering
  EXPECT_TRUE(Entries().empty());
}

TEST_F(MandelCache, AShortWriteEndsWithError101AndLeavesNoFile) {
  // A file size limit stands in for a full disk: the write stops part way.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  TestPc t;
  auto image = std::make_unique<MandelPicture>();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  rlimit small = old;
  small.rlim_cur = 20000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const std::optional<int> exit = ExitCodeOf([&] { LoadOrMakeMandel(*image); });
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(exit, 101);
  EXPECT_TRUE(IsReport(out, 101));
  EXPECT_NE(err.find("MANDEL.IMG"), std::string::npos) << err;
  EXPECT_TRUE(Entries().empty());  // neither a partial cache file nor the temporary one
}

}  // namespace
}  // namespace spindrel::testing
