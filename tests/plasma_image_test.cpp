// The plasma generator and its cache file.
#include "scenes/plasma/plasma_image.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/platform.h"
#include "scenes/program_globals.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;

// A host that types the key 'a' whenever the keyboard buffer is empty, so
// that every quit check takes exactly one key: the number of keys typed
// counts the quit checks.
class KeyEveryCheck : public HostPort {
 public:
  // Screen refreshes are ignored; this host only types keys.
  void Refresh(Machine&, Nanos) override {}
  // Asks to be woken at once while the watched keyboard buffer is empty and never otherwise,
  // including before Watch is called.
  Nanos NextWakeup() const override { return keyboard_ != nullptr && !keyboard_->Waiting() ? 0 : kNever; }
  // Each wakeup types 'a' and counts it.
  void Wakeup(Machine& machine, Nanos) override {
    machine.keyboard().Press('a', 30);
    ++typed_;
  }
  void Watch(Keyboard& keyboard) { keyboard_ = &keyboard; }
  int typed() const { return typed_; }

 private:
  Keyboard* keyboard_ = nullptr;
  int typed_ = 0;
};

// A machine on that host, with fresh palettes and a fixed seed.
struct CountingPc {
  KeyEveryCheck host;
  // pc is declared after host because the Machine is built on it, and members are built in
  // declaration order.
  Machine pc{host};
  CountingPc() {
    ResetProgramGlobals();
    // A fixed seed makes the numbers drawn, and so the counts the tests expect, the same on every
    // run.
    pc.randSeed = 12345;
    host.Watch(pc.keyboard());
  }
  // Quit checks made so far: every key typed was taken but the one waiting.
  int quitChecks() { return host.typed() - (pc.keyboard().Waiting() ? 1 : 0); }
};

// Number of random numbers drawn between two states of the generator.
int DrawsBetween(std::uint32_t before, std::uint32_t after) {
  // Replays RandomReal from state before until the generator reaches after, then puts the live
  // state back. Counting stops at 1,000,000 if after is never reached.
  const std::uint32_t saved = Pc().randSeed;
  Pc().randSeed = before;
  int n = 0;
  while (Pc().randSeed != after && n < 1'000'000) {
    RandomReal();
    ++n;
  }
  Pc().randSeed = saved;
  return n;
}

// Runs the test body in a fresh temporary directory as the current directory.
class InTempDir : public ::testing::Test {
 protected:
  // mkdtemp replaces XXXXXX with a unique name and creates the directory; the body then runs with
  // it as the current directory, where PLASMA.IMG is looked for.
  void SetUp() override {
    old_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "plasma-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The old directory is restored first, and mode 0700 undoes any chmod a test made so
    // remove_all can delete the tree; its failure goes into ec rather than being thrown.
    fs::current_path(old_);
    std::error_code ec;
    ::chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_, ec);
  }
  // Names in the temporary directory, sorted, to check which files a run left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
  fs::path old_;
};

std::vector<std::uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint8_t At(const PlasmaImageBytes& image, int x, int y) { return image[x + 320 * y]; }

// --- Generation -------------------------------------------------------------------

using PlasmaGeneration = InTempDir;

// The corner values are found by drawing four numbers from the fixed seed and rewinding, so
// LoadOrMakePlasma draws the same four. Then draws minus the 4 corners gives 49447 displaced
// midpoints, and the remaining 64000 - 4 - 49447 = 14549 points are centres, which take the mean
// of their corners and draw nothing.
TEST_F(PlasmaGeneration, FillsEveryPointWithTheFixedGeometryAndWritesTheFile) {
  CountingPc t;
  // The corner seeds are the first four numbers drawn.
  const std::uint32_t seed = t.pc.randSeed;
  std::uint8_t corners[4];
  // Random(127) + 1 gives values 1..127, in corner order top left, top right, bottom right, bottom
  // left.
  for (auto& c : corners) c = static_cast<std::uint8_t>(Random(127) + 1);
  t.pc.randSeed = seed;

  auto image = std::make_unique<PlasmaImageBytes>();
  LoadOrMakePlasma(*image);

  EXPECT_EQ(t.quitChecks(), 37973) << "one quit check per rectangle that has points inside";
  const int draws = DrawsBetween(seed, t.pc.randSeed);
  const int displaced = draws - 4;
  EXPECT_EQ(displaced, 49447);
  EXPECT_EQ(64000 - 4 - displaced, 14549) << "the rest are centres";
  EXPECT_EQ(std::count(image->begin(), image->end(), 0), 0) << "every point is set";
  EXPECT_GE(*std::min_element(image->begin(), image->end()), 1);
  EXPECT_LE(*std::max_element(image->begin(), image->end()), 127);
  EXPECT_EQ(At(*image, 0, 0), corners[0]);
  EXPECT_EQ(At(*image, 319, 0), corners[1]);
  EXPECT_EQ(At(*image, 319, 199), corners[2]);
  EXPECT_EQ(At(*image, 0, 199), corners[3]);

  EXPECT_EQ(Entries(), std::vector<std::string>{"PLASMA.IMG"}) << "no temporary file is left";
  const auto file = ReadAll(dir_ / "PLASMA.IMG");
  // The file holds exactly the 64000 image bytes.
  EXPECT_TRUE(std::equal(file.begin(), file.end(), image->begin(), image->end()));
}

// A point already non-zero counts as set: generation keeps it and fills only the zero points
// around it.
TEST_F(PlasmaGeneration, ANonZeroPointIsTakenAsSetAndSurvives) {
  TestPc t;
  auto image = std::make_unique<PlasmaImageBytes>();
  const int marks[][3] = {{160, 0, 200}, {160, 99, 250}, {1, 1, 128}, {200, 150, 3}};
  for (const auto& m : marks) (*image)[m[0] + 320 * m[1]] = static_cast<std::uint8_t>(m[2]);
  LoadOrMakePlasma(*image);
  for (const auto& m : marks) EXPECT_EQ(At(*image, m[0], m[1]), m[2]) << m[0] << "," << m[1];
  EXPECT_EQ(std::count(image->begin(), image->end(), 0), 0);
}

TEST_F(PlasmaGeneration, ALaterRunReadsTheFileWithoutRandomNumbersOrQuitChecks) {
  CountingPc t;
  std::vector<std::uint8_t> bytes(64000);
  // The bytes include 0, so a loaded image is taken as it is, with no point treated as unset.
  for (int i = 0; i < 64000; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);  // any bytes, 0 too
  WriteAll(dir_ / "PLASMA.IMG", bytes);
  // Sync lets the host type its first key, so a quit check would show as a second key typed.
  t.pc.Sync();  // the first key arrives
  ASSERT_EQ(t.host.typed(), 1);
  const std::uint32_t seed = t.pc.randSeed;

  auto image = std::make_unique<PlasmaImageBytes>();
  LoadOrMakePlasma(*image);

  EXPECT_EQ(t.pc.randSeed, seed) << "no random number drawn";
  EXPECT_EQ(t.host.typed(), 1) << "the waiting key was not taken: no quit check";
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image->begin()));
}

// Esc waiting at a quit check ends the program with exit code 0, and the directory is left empty.
TEST_F(PlasmaGeneration, AQuitKeyDuringTheComputationLeavesNoFile) {
  TestPc t;
  t.pc.keyboard().Press(kEsc, 1);
  auto image = std::make_unique<PlasmaImageBytes>();
  EXPECT_EQ(ExitCodeOf([&] { LoadOrMakePlasma(*image); }), 0);
  EXPECT_TRUE(Entries().empty());
}

// --- Subdivision of small rectangles ------------------------------------------------

struct SmallRect {
  const char* name;
  int x1, y1, x2, y2;
  std::vector<std::pair<int, int>> newPoints;  // set by the call, in no particular order
  int draws;
};
void PrintTo(const SmallRect& c, std::ostream* os) { *os << c.name; }

class PlasmaSmallRects : public ::testing::TestWithParam<SmallRect> {};

// The corners get 20, 40, 60 and 80 and every other point 0; the test counts the points Subdivide
// changed and the numbers it drew, and each new point must be non-zero.
TEST_P(PlasmaSmallRects, SetsExactlyTheNewPoints) {
  const SmallRect& c = GetParam();
  TestPc t;
  auto image = std::make_unique<PlasmaImageBytes>();
  PlasmaImage = image.get();
  const int corners[][2] = {{c.x1, c.y1}, {c.x2, c.y1}, {c.x2, c.y2}, {c.x1, c.y2}};
  const std::uint8_t values[] = {20, 40, 60, 80};
  for (int i = 0; i < 4; ++i) (*image)[corners[i][0] + 320 * corners[i][1]] = values[i];
  // A copy of all 64000 bytes to compare against after the call.
  const auto before = *image;
  const std::uint32_t seed = t.pc.randSeed;

  Subdivide(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1), static_cast<std::int16_t>(c.x2),
            static_cast<std::int16_t>(c.y2));

  EXPECT_EQ(DrawsBetween(seed, t.pc.randSeed), c.draws);
  int changed = 0;
  for (int i = 0; i < 64000; ++i) changed += (*image)[i] != before[i];
  EXPECT_EQ(changed, static_cast<int>(c.newPoints.size()));
  for (const auto& [x, y] : c.newPoints) EXPECT_NE(At(*image, x, y), 0) << x << "," << y;
  PlasmaImage = nullptr;
}

// Draws count the new edge midpoints; a centre takes the mean and draws nothing. OneWideFiveHigh
// has 8 draws for 8 new points, so every one is an edge midpoint, whereas TwoByTwo draws 4 for its
// 5 points.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlasmaSmallRects,
    ::testing::Values(
        // Corners only: nothing to do.
        SmallRect{"OneByOne", 10, 10, 11, 11, {}, 0},
        // 1 wide, 2 high: top and bottom midpoints are corners; the centre
        // falls on the left midpoint.
        SmallRect{"OneWideTwoHigh", 10, 20, 11, 22, {{11, 21}, {10, 21}}, 2},
        // 2 wide, 1 high: only the top and bottom midpoints are new.
        SmallRect{"TwoWideOneHigh", 30, 5, 32, 6, {{31, 5}, {31, 6}}, 2},
        // 1 wide, 5 high: still divided, down to every point.
        SmallRect{"OneWideFiveHigh",
                  50,
                  50,
                  51,
                  55,
                  {{50, 51}, {50, 52}, {50, 53}, {50, 54}, {51, 51}, {51, 52}, {51, 53}, {51, 54}},
                  8},
        // 2 x 2: four midpoints drawn, the centre the mean of the corners.
        SmallRect{"TwoByTwo", 100, 100, 102, 102, {{101, 100}, {102, 101}, {101, 102}, {100, 101}, {101, 101}}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Offsets 2 + 640 and 640 are (2, 2) and (0, 2), two rows of 320 down; the mean 3.25 truncates to
// 3 at the centre (1, 1).
TEST(PlasmaSubdivide, TheCentreIsTheTruncatedMeanOfTheCorners) {
  TestPc t;
  auto image = std::make_unique<PlasmaImageBytes>();
  PlasmaImage = image.get();
  (*image)[0] = 1;
  (*image)[2] = 2;
  (*image)[2 + 640] = 4;
  (*image)[640] = 6;  // mean 3.25
  Subdivide(0, 0, 2, 2);
  EXPECT_EQ(At(*image, 1, 1), 3);
  PlasmaImage = nullptr;
}

// --- Displacement arithmetic ----------------------------------------------------------

struct Displacement {
  int a, b;    // end values
  int length;  // edge length
  std::uint32_t seed;
};
void PrintTo(const Displacement& c, std::ostream* os) {
  *os << "ends" << c.a << "and" << c.b << "_length" << c.length << "_seed" << c.seed;
}

class PlasmaDisplaceMidpoint : public ::testing::TestWithParam<Displacement> {};

// The expected value comes from replaying RandomReal from the same seed: the ends' mean plus (r -
// 0.5) times the edge length, clamped to 1..127 and truncated. For ends 60 and 70 over length 2
// that is 65 moved by at most 1; for ends 1 and 1 over 300 the move can reach 150 and is clamped.
// The seed is rewound so DisplaceMidpoint draws the same number.
TEST_P(PlasmaDisplaceMidpoint, MeanPlusDisplacementClampedAndTruncated) {
  const Displacement& c = GetParam();
  TestPc t;
  auto image = std::make_unique<PlasmaImageBytes>();
  PlasmaImage = image.get();
  (*image)[0] = static_cast<std::uint8_t>(c.a);
  (*image)[c.length] = static_cast<std::uint8_t>(c.b);
  t.pc.randSeed = c.seed;
  double v = (c.a + c.b) / 2.0 + (RandomReal() - 0.5) * c.length;
  v = std::clamp(v, 1.0, 127.0);
  const auto expected = static_cast<int>(v);
  t.pc.randSeed = c.seed;

  // The edge runs along row 0 from column 0 to column length, with its midpoint at column length /
  // 2.
  DisplaceMidpoint(0, 0, static_cast<std::int16_t>(c.length / 2), 0, static_cast<std::int16_t>(c.length), 0);

  EXPECT_EQ(At(*image, c.length / 2, 0), expected);
  EXPECT_GE(At(*image, c.length / 2, 0), 1);
  EXPECT_LE(At(*image, c.length / 2, 0), 127);
  // A second call finds the point set and draws nothing.
  const std::uint32_t seed = t.pc.randSeed;
  DisplaceMidpoint(0, 0, static_cast<std::int16_t>(c.length / 2), 0, static_cast<std::int16_t>(c.length), 0);
  EXPECT_EQ(t.pc.randSeed, seed);
  PlasmaImage = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, PlasmaDisplaceMidpoint,
                         ::testing::Values(Displacement{60, 70, 2, 1}, Displacement{60, 70, 2, 99},
                                           Displacement{1, 1, 300, 7},  // clamps at 1 or 127
                                           Displacement{127, 127, 300, 8}, Displacement{1, 127, 160, 3},
                                           Displacement{126, 127, 40, 5}));

// --- The cache file's failures ----------------------------------------------------------

// Standard output and standard error of a call, and its exit code.
struct Outcome {
  // Empty when the body returns instead of ending the program.
  std::optional<int> code;
  std::string out;
  std::string err;
};

// Captures both standard streams around the call with googletest's capture helpers and reads them
// back after ExitCodeOf returns.
Outcome Capture(const std::function<void()>& body) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Outcome o;
  o.code = ExitCodeOf(body);
  o.out = ::testing::internal::GetCapturedStdout();
  o.err = ::testing::internal::GetCapturedStderr();
  return o;
}

// True only if the whole of out is one line "Runtime error NNN at XXXX:XXXX." with the number in
// three digits, two groups of four upper-case hex digits and a CR LF ending; regex_match fails on
// anything extra.
bool IsReport(const std::string& out, int number) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", number);
  return std::regex_match(out, std::regex(std::string(prefix) + "[0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"));
}

// Runs as an ordinary user while it lives, so that file permissions apply to
// this process even when the tests run as root.
class AsOrdinaryUser {
 public:
  // Only a root process changes identity; the group is dropped before the user, since a process no
  // longer running as root could not change its group.
  AsOrdinaryUser() : was_(::geteuid()) {
    if (was_ == 0) ok_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  }
  // Restores in the opposite order: the user first, which is needed to set the group back.
  ~AsOrdinaryUser() {
    if (was_ == 0) {
      (void)::seteuid(0);
      (void)::setegid(0);
    }
  }
  // False only when root could not drop its identity.
  bool ok() const { return ok_; }

 private:
  uid_t was_;
  bool ok_ = true;
};

using PlasmaCacheFile = InTempDir;

// A file one byte short of 64000 ends the program with code 100, a runtime error report on
// standard output and, on standard error, the quoted name, the size found and how to recover.
TEST_F(PlasmaCacheFile, AShortFileEndsWithError100AndSaysHowToRecover) {
  TestPc t;
  WriteAll(dir_ / "PLASMA.IMG", std::vector<std::uint8_t>(63999, 9));
  auto image = std::make_unique<PlasmaImageBytes>();
  const Outcome o = Capture([&] { LoadOrMakePlasma(*image); });
  EXPECT_EQ(o.code, 100);
  EXPECT_TRUE(IsReport(o.out, 100)) << o.out;
  EXPECT_NE(o.err.find("\"PLASMA.IMG\""), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("63999 bytes"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("deleting it makes the next run compute the image again"), std::string::npos) << o.err;
  EXPECT_EQ(fs::file_size(dir_ / "PLASMA.IMG"), 63999u) << "the file is left as it was";
}

// Bytes past 64000 are ignored: the first 64000, ending in 77 at index 63999, are loaded and
// nothing is printed.
TEST_F(PlasmaCacheFile, ALongerFileServesItsFirst64000Bytes) {
  TestPc t;
  std::vector<std::uint8_t> bytes(64100, 5);
  std::fill(bytes.begin() + 64000, bytes.end(), 200);
  bytes[63999] = 77;
  WriteAll(dir_ / "PLASMA.IMG", bytes);
  auto image = std::make_unique<PlasmaImageBytes>();
  const Outcome o = Capture([&] { LoadOrMakePlasma(*image); });
  EXPECT_EQ(o.code, std::nullopt) << o.out;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ((*image)[0], 5);
  EXPECT_EQ((*image)[63999], 77);
}

// The file is read-only and the directory readable but not writable by others; run as an ordinary
// user, the load must still succeed.
TEST_F(PlasmaCacheFile, AReadOnlyFileIsRead) {
  TestPc t;
  std::vector<std::uint8_t> bytes(64000, 42);
  WriteAll(dir_ / "PLASMA.IMG", bytes);
  ASSERT_EQ(::chmod((dir_ / "PLASMA.IMG").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  auto image = std::make_unique<PlasmaImageBytes>();
  Outcome o;
  {
    AsOrdinaryUser user;
    // GTEST_SKIP returns from the test, and user's destructor then restores root.
    if (!user.ok()) GTEST_SKIP() << "cannot take an ordinary user's permissions";
    o = Capture([&] { LoadOrMakePlasma(*image); });
  }
  EXPECT_EQ(o.code, std::nullopt) << o.out << o.err;
  EXPECT_EQ(std::count(image->begin(), image->end(), 42), 64000);
}

// Opening a directory in place of the cache file ends the program with code 5.
TEST_F(PlasmaCacheFile, ADirectoryOfThatNameEndsWithError5) {
  TestPc t;
  fs::create_directory(dir_ / "PLASMA.IMG");
  auto image = std::make_unique<PlasmaImageBytes>();
  const Outcome o = Capture([&] { LoadOrMakePlasma(*image); });
  EXPECT_EQ(o.code, 5);
  EXPECT_TRUE(IsReport(o.out, 5)) << o.out;
  EXPECT_NE(o.err.find("PLASMA.IMG"), std::string::npos) << o.err;
}

// With a directory nobody may write to, no cache exists, so the image is computed in full and only
// creating the file fails, with code 5 and nothing left behind.
TEST_F(PlasmaCacheFile, AnUnwritableDirectoryEndsWithError5AfterTheComputation) {
  TestPc t;
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  auto image = std::make_unique<PlasmaImageBytes>();
  Outcome o;
  {
    AsOrdinaryUser user;
    if (!user.ok()) GTEST_SKIP() << "cannot take an ordinary user's permissions";
    o = Capture([&] { LoadOrMakePlasma(*image); });
  }
  EXPECT_EQ(o.code, 5);
  EXPECT_TRUE(IsReport(o.out, 5)) << o.out;
  EXPECT_NE(o.err.find("PLASMA.IMG"), std::string::npos) << o.err;
  EXPECT_EQ(std::count(image->begin(), image->end(), 0), 0) << "the image was complete when the create failed";
  EXPECT_TRUE(Entries().empty());
}

TEST_F(PlasmaCacheFile, AShortWriteEndsWithError101AndLeavesNoFile) {
  TestPc t;
  // A file size limit stands in for a full disk.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // 10000 bytes lets the write start but not reach 64000.
  small.rlim_cur = 10000;
  auto image = std::make_unique<PlasmaImageBytes>();
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of the signal ending
  // the process; the handler is set before the limit, and both are restored after the call.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const Outcome o = Capture([&] { LoadOrMakePlasma(*image); });
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(o.code, 101);
  EXPECT_TRUE(IsReport(o.out, 101)) << o.out;
  EXPECT_TRUE(Entries().empty()) << "neither PLASMA.IMG nor the temporary file remains";
}

}  // namespace
}  // namespace spindrel::testing
