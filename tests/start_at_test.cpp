// --start-at: the scenes before the one asked for are passed over unshown and
// answered as soon as they can be left; the run is the same as a whole run
// answered the same way.
#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/when.h"
#include "picture/frame_fit.h"
#include "tests/support/record_helpers.h"
#include "tests/support/run_program.h"

namespace spindrel::testing {
namespace {

class StartAt : public ::testing::TestWithParam<std::string_view> {};

// The run from SCENE saves its keys (the answers among them); a whole run in
// another folder with those keys, shown from the start, is the same run: the
// same trace, and the picture at SCENE's start is the recording's first.
TEST_P(StartAt, PlaysFromTheSceneAsAWholeRunAnsweredTheSameWay) {
  const std::string scene(GetParam());
  TempDir a, b;
  const ChildResult ra = RunArgs({"--headless", "--seed", "3", "--trace", "--start-at", scene, "--save-keys", "k.keys",
                                  "--record", "frames/", "--until", scene + "+0.1s"},
                                 a.path());
  ASSERT_EQ(ra.exitCode, 0) << ra.err;
  std::filesystem::copy_file(a.path() / "k.keys", b.path() / "k.keys");
  const ChildResult rb = RunArgs(
      {"--headless", "--seed", "3", "--trace", "--keys", "k.keys", "--snapshot", scene + ":first.png"}, b.path());
  ASSERT_EQ(rb.exitCode, 0) << rb.err;
  const auto trace = TraceLines(ra.err);
  EXPECT_EQ(trace, TraceLines(rb.err));
  ASSERT_GE(trace.size(), 2u);
  EXPECT_TRUE(trace[trace.size() - 2].ends_with(" scene " + scene)) << ra.err;

  picture::IndexedImage first, snapshot, scaled;
  ASSERT_TRUE(ReadIndexedPng((a.path() / "frames/frame000000.png").string(), first));
  ASSERT_TRUE(ReadIndexedPng((b.path() / "first.png").string(), snapshot));
  picture::ScaleToFrame(snapshot, picture::kFrameWidth, picture::kFrameHeightWide, scaled);
  EXPECT_TRUE(picture::SamePicture(first, scaled)) << "the first recorded frame is " << scene << "'s first picture";
}

INSTANTIATE_TEST_SUITE_P(EveryScene, StartAt, ::testing::ValuesIn(app::kSceneNames),
                         [](const auto& info) { return std::string(info.param); });

TEST(StartAtOptions, KeysAfterTheSceneApplyAndKeysBeforeItAreLeftOut) {
  TempDir dir;
  // Esc at 1 s would end the run in the signature; it is left out. Esc two
  // seconds into the second orbit scene ends it there.
  const ChildResult r = RunArgs(
      {"--headless", "--seed", "1", "--trace", "--start-at", "orbit2", "--key", "1s Esc", "--key", "orbit2+2s Esc"},
      dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find(" scene orbit2\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(" scene plasma\n"), std::string::npos) << r.err;
}

TEST(StartAtOptions, AnUnknownSceneIsRefused) {
  TempDir dir;
  const ChildResult r = RunArgs({"--headless", "--start-at", "finale"}, dir.path());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--start-at: unknown scene \"finale\""), std::string::npos) << r.err;
}

}  // namespace
}  // namespace spindrel::testing
