// Video recordings, read back with ffprobe and ffmpeg: each changed picture
// a frame at its own time (or a constant rate when asked), frame count, rate,
// duration and aspect, and the pictures themselves; a video that cannot be
// written; a run ended by a signal.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <regex>

#include "app/record/recorder.h"
#include "app/record/snapshot.h"
#include "app/record/video_timeline.h"
#include "app/run.h"
#include "core/vga.h"
#include "tests/support/record_helpers.h"
#include "tests/support/run_program.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;
constexpr Nanos kMs = kNanosPerMilli;
// One refresh, as the video's frame rate 25175000 / 359200 gives it.
constexpr double kFrameSeconds = 359200.0 / 25175000.0;

// The largest difference of any colour channel between an RGB frame and the
// snapshot scaled to 640 x 400.
int LargestDifference(const std::vector<std::uint8_t>& rgb, const picture::IndexedImage& snapshot) {
  int worst = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::uint8_t p = snapshot.pixels[(y * snapshot.height / 400) * snapshot.width + x * snapshot.width / 640];
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(rgb[(static_cast<std::size_t>(y) * 640 + x) * 3 + c] - snapshot.palette[p * 3 + c]);
        worst = std::max(worst, d);
      }
    }
  }
  return worst;
}

// "a/b" or "a:b" as a number.
double Ratio(const std::string& text, char separator) {
  const auto at = text.find(separator);
  if (at == std::string::npos) return 0;
  return std::atof(text.substr(0, at).c_str()) / std::atof(text.substr(at + 1).c_str());
}

TEST(VideoTimeline, FramesAtTheirTimesOrAtAConstantRate) {
  using Frames = std::vector<std::pair<std::int64_t, std::int64_t>>;  // stamp, duration
  struct Picture {
    Nanos start;
    int refreshes;
  };
  struct Case {
    const char* what;
    const char* rate;
    std::vector<Picture> pictures;
    Nanos end;
    Frames frames;
  };
  const Nanos p = kRefreshPeriod;
  const Case cases[] = {
      {"variable: each picture at its microsecond, the last until the end",
       "",
       {{0, 1}, {p, 3}, {4 * p, 1}},
       100 * kMs,
       {{0, 14'268}, {14'268, 42'804}, {57'072, 42'928}}},
      {"variable: pictures less than a microsecond apart stay in order", "", {{0, 1}, {300, 1}}, 600, {{0, 1}, {1, 1}}},
      {"every refresh a frame", "refresh", {{0, 3}, {3 * p, 2}}, 5 * p, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"30 a second: the frames whose times fall in each picture's stretch",
       "30",
       {{0, 4}, {50 * kMs, 1}, {60 * kMs, 3}},
       100 * kMs,
       {{0, 1}, {1, 1}, {2, 1}}},
      {"a recording that ends where it begins", "30", {{0, 1}}, 0, {{0, 1}}},
  };
  for (const Case& c : cases) {
    app::VideoRate rate;
    std::string error;
    if (*c.rate != 0) {
      ASSERT_TRUE(app::ParseVideoRate(c.rate, rate, error)) << c.what;
    }
    app::VideoTimeline timeline(rate);
    Frames frames;
    for (std::size_t i = 0; i < c.pictures.size(); ++i) {
      const Nanos end = i + 1 < c.pictures.size() ? c.pictures[i + 1].start : c.end;
      for (const auto& f : timeline.FramesOf(c.pictures[i].start, c.pictures[i].refreshes, end)) {
        frames.emplace_back(f.pts, f.duration);
      }
    }
    EXPECT_EQ(frames, c.frames) << c.what;
    EXPECT_EQ(timeline.frames(), c.frames.size()) << c.what;
  }
  // The 60 a second frame after 50 ms: its picture is the one standing then.
  app::VideoRate sixty;
  std::string error;
  ASSERT_TRUE(app::ParseVideoRate("60", sixty, error));
  app::VideoTimeline timeline(sixty);
  EXPECT_EQ(timeline.FramesOf(0, 3, 50 * kMs).size(), 3u);         // 0, 16.7 and 33.3 ms
  EXPECT_EQ(timeline.FramesOf(50 * kMs, 1, 51 * kMs).size(), 1u);  // 50 ms
  EXPECT_EQ(timeline.FramesOf(51 * kMs, 1, 66 * kMs).size(), 0u);  // none: shown and gone between two frames
  EXPECT_EQ(timeline.timeBase().num, 1);
  EXPECT_EQ(timeline.timeBase().den, 60);
}

TEST(VideoTimeline, RatesAreRefreshOrFramesASecond) {
  struct Case {
    const char* text;
    bool ok;
    int num, den;
  };
  const Case cases[] = {{"refresh", true, 0, 1}, {"60", true, 60, 1},     {"30000/1001", true, 30000, 1001},
                        {"1", true, 1, 1},       {"1000", true, 1000, 1}, {"0", false, 0, 0},
                        {"1001", false, 0, 0},   {"1/2", false, 0, 0},    {"30/0", false, 0, 0},
                        {"abc", false, 0, 0},    {"", false, 0, 0},       {"-30", false, 0, 0},
                        {"29.97", false, 0, 0},  {"60/", false, 0, 0},    {"99999999999", false, 0, 0}};
  for (const Case& c : cases) {
    app::VideoRate rate;
    std::string error;
    EXPECT_EQ(app::ParseVideoRate(c.text, rate, error), c.ok) << c.text;
    if (c.ok && std::string(c.text) != "refresh") {
      EXPECT_EQ(rate.kind, app::VideoRate::Kind::kFixed) << c.text;
      EXPECT_EQ(rate.num, c.num) << c.text;
      EXPECT_EQ(rate.den, c.den) << c.text;
    }
    if (!c.ok) {
      EXPECT_NE(error.find("expected refresh"), std::string::npos) << c.text;
    }
  }
}

// With --record-fps refresh, every refresh a frame, as the display showed
// them.
TEST(RecordVideo, EveryRefreshIsAFrameAtTheRefreshRateIn4To3) {
  struct Case {
    const char* file;
    const char* codec;
    int tolerance;    // 0: lossless; otherwise the colour conversion's rounding
    bool exactTimes;  // Matroska keeps times in milliseconds, and WebM its display size in whole pixels
  };
  const Case cases[] = {
      {"run.mp4", "h264", 3, true},
      {"run.mkv", "ffv1", 0, false},
      {"run.webm", "vp9", 3, false},
  };
  const Nanos from = 500 * kMs;
  const Nanos until = 1500 * kMs;
  std::vector<Nanos> times = {from};
  for (Nanos t : RefreshesBetween(from + 1, until)) times.push_back(t);
  constexpr int kLooked = 20;  // the frame compared with a snapshot
  for (const Case& c : cases) {
    TempDir dir;
    const ChildResult r = RunArgs({"--headless", "--seed", "1", "--record", c.file, "--record-fps", "refresh", "--from",
                                   "0.5s", "--until", "1.5s", "--snapshot", ExactWhen(times[kLooked]) + ":look.png"},
                                  dir.path());
    ASSERT_EQ(r.exitCode, 0) << c.file << ": " << r.err;
    const std::string path = (dir.path() / c.file).string();
    auto probe = ProbeVideo(path);
    EXPECT_EQ(probe["codec_name"], c.codec) << c.file;
    EXPECT_EQ(probe["nb_read_frames"], std::to_string(times.size())) << c.file;
    EXPECT_EQ(probe["width"], "640") << c.file;
    EXPECT_EQ(probe["height"], "400") << c.file;
    if (c.exactTimes) {
      EXPECT_EQ(probe["r_frame_rate"], "125875/1796") << c.file;
      EXPECT_EQ(probe["sample_aspect_ratio"], "5:6") << c.file;
      EXPECT_EQ(probe["display_aspect_ratio"], "4:3") << c.file;
    } else {
      EXPECT_NEAR(Ratio(probe["r_frame_rate"], '/'), 25175000.0 / 359200.0, 1e-3) << c.file;
      EXPECT_NEAR(Ratio(probe["display_aspect_ratio"], ':'), 4.0 / 3.0, 2e-3) << c.file;
    }
    const double duration = std::atof(probe["duration"].c_str());
    EXPECT_NEAR(duration, static_cast<double>(times.size()) * kFrameSeconds, kFrameSeconds) << c.file;
    EXPECT_NEAR(duration, 1.0, 2 * kFrameSeconds) << c.file;

    picture::IndexedImage look;
    ASSERT_TRUE(ReadIndexedPng((dir.path() / "look.png").string(), look));
    const std::vector<std::uint8_t> rgb = VideoFrameRgb(path, kLooked);
    ASSERT_EQ(rgb.size(), 640u * 400 * 3) << c.file;
    EXPECT_LE(LargestDifference(rgb, look), c.tolerance) << c.file;
    // The frame before shows another picture, so the comparison tells frames apart.
    EXPECT_GT(LargestDifference(VideoFrameRgb(path, kLooked - 10), look), c.tolerance) << c.file;
  }
}

// Whether two snapshots look the same: every point in the same colour.
bool SameLook(const picture::IndexedImage& a, const picture::IndexedImage& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (!std::equal(a.palette.begin() + 3 * a.pixels[i], a.palette.begin() + 3 * a.pixels[i] + 3,
                    b.palette.begin() + 3 * b.pixels[i])) {
      return false;
    }
  }
  return true;
}

// By default a picture goes to the video once, when it appears: the frames
// are the refreshes that changed what the display shows (the first picture
// at 0), each stamped with its virtual time since the recording began (to
// the microsecond in MP4, the millisecond in Matroska and WebM), and each
// shows the display as a snapshot at that time does. The stretch: the
// signature's lettering, a new picture every refresh, then its colour cycle,
// which changes the picture at some timer ticks and at others only colours
// no point shows.
TEST(RecordVideo, EachChangedPictureIsAFrameAtItsOwnTime) {
  struct Case {
    const char* file;
    std::int64_t tick;  // the container's time stamps, in nanoseconds
    int tolerance;
  };
  const Case cases[] = {{"vfr.mp4", 1'000, 3}, {"vfr.mkv", 1'000'000, 0}, {"vfr.webm", 1'000'000, 3}};
  const Nanos from = 17'500 * kMs;
  const Nanos until = 18'500 * kMs;
  std::vector<Nanos> refreshes = {from};
  for (Nanos t : RefreshesBetween(from + 1, until)) refreshes.push_back(t);
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {"--headless", "--seed",        "1",       "--record",      c.file,
                                     "--from",     ExactWhen(from), "--until", ExactWhen(until)};
    for (std::size_t i = 0; i < refreshes.size(); ++i) {
      args.insert(args.end(), {"--snapshot", ExactWhen(refreshes[i]) + ":s" + std::to_string(i) + ".png"});
    }
    const ChildResult r = RunArgs(args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << c.file << ": " << r.err;
    // The pictures the display showed, and the refreshes that changed them.
    std::vector<picture::IndexedImage> shown;
    std::vector<Nanos> changes;
    for (std::size_t i = 0; i < refreshes.size(); ++i) {
      picture::IndexedImage snapshot;
      ASSERT_TRUE(ReadIndexedPng((dir.path() / ("s" + std::to_string(i) + ".png")).string(), snapshot));
      if (!shown.empty() && SameLook(snapshot, shown.back())) continue;
      shown.push_back(snapshot);
      changes.push_back(refreshes[i]);
    }
    ASSERT_GT(changes.size(), 25u);
    ASSERT_LT(changes.size(), refreshes.size() / 2) << "the colour cycle leaves the picture as it is for a while";
    const std::string path = (dir.path() / c.file).string();

    const VideoTimes times = VideoFrameTimes(path);
    ASSERT_EQ(times.pts.size(), changes.size()) << c.file;
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const Nanos at = times.pts[i] * times.num * kNanosPerSecond / times.den;
      const Nanos expected = (changes[i] - from + c.tick / 2) / c.tick * c.tick;
      EXPECT_EQ(at, expected) << c.file << ": frame " << i;
    }
    const double duration = std::atof(ProbeVideo(path)["duration"].c_str());
    EXPECT_NEAR(duration, 1.0, 0.0015) << c.file << ": the last picture lasts until the end";

    const auto frames = VideoFramesRgb(path, 640 * 400 * 3);
    ASSERT_EQ(frames.size(), changes.size()) << c.file;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_LE(LargestDifference(frames[i], shown[i]), c.tolerance) << c.file << ": frame " << i;
    }
  }
}

// --record-fps 30: frame j, at j / 30 s, shows the picture the display showed
// then, that of the last refresh at or before it (a snapshot taken between
// refreshes may show drawing in progress).
TEST(RecordVideo, AConstantRateShowsThePictureStandingAtEachFrameTime) {
  TempDir dir;
  const Nanos from = 17'500 * kMs;
  const Nanos until = 18'000 * kMs;
  std::vector<Nanos> standing;  // the picture's time for each frame
  for (int j = 0; from + j * kNanosPerSecond / 30 < until; ++j) {
    const Nanos t = from + (j * kNanosPerSecond + 29) / 30;
    Nanos shown = from;
    for (Nanos r : RefreshesBetween(from + 1, t + 1)) shown = r;
    standing.push_back(shown);
  }
  ASSERT_EQ(standing.size(), 15u);
  std::vector<std::string> args = {"--headless",    "--seed", "1",      "--record",      "cfr.mp4",
                                   "--record-fps",  "30",     "--from", ExactWhen(from), "--until",
                                   ExactWhen(until)};
  for (std::size_t j = 0; j < standing.size(); ++j) {
    args.insert(args.end(), {"--snapshot", ExactWhen(standing[j]) + ":s" + std::to_string(j) + ".png"});
  }
  const ChildResult r = RunArgs(args, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string path = (dir.path() / "cfr.mp4").string();
  auto probe = ProbeVideo(path);
  EXPECT_EQ(probe["r_frame_rate"], "30/1");
  const VideoTimes times = VideoFrameTimes(path);
  ASSERT_EQ(times.pts.size(), standing.size());
  for (std::size_t j = 0; j < times.pts.size(); ++j) {
    EXPECT_EQ(times.pts[j] * times.num * 30, static_cast<std::int64_t>(j) * times.den) << "frame " << j;
  }
  const auto frames = VideoFramesRgb(path, 640 * 400 * 3);
  ASSERT_EQ(frames.size(), standing.size());
  for (std::size_t j = 0; j < frames.size(); ++j) {
    picture::IndexedImage snapshot;
    ASSERT_TRUE(ReadIndexedPng((dir.path() / ("s" + std::to_string(j) + ".png")).string(), snapshot));
    EXPECT_LE(LargestDifference(frames[j], snapshot), 3) << "frame " << j;
  }
}

// A made-up demo that draws until it signals itself, as a Ctrl-C would.
void SignalledDemo() {
  SetMode13h();
  for (int i = 0;; ++i) {
    PutPixel(static_cast<std::int16_t>(i % 320), static_cast<std::int16_t>(i / 320 % 200),
             static_cast<std::uint8_t>(i / 640));
    if (i == 300'000) std::raise(SIGTERM);
  }
}

TEST(RecordVideo, ARunEndedByASignalLeavesACompleteFile) {
  for (const char* file : {"sig.gif", "sig.mp4"}) {
    TempDir dir;
    const fs::path errFile = dir.path() / "err.txt";
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0 || std::freopen(errFile.c_str(), "w", stderr) == nullptr) ::_exit(120);
      std::string a[] = {"spindrel", "--headless", "--trace", "--record", file};
      char* argv[] = {a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), nullptr};
      const int code = app::RunProgram(5, argv, &SignalledDemo);
      std::fflush(stderr);
      ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string err = ReadFileText(errFile);
    ASSERT_TRUE(WIFEXITED(status)) << file;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << file << ": " << err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(err, m, std::regex("trace ([0-9]+)\\.([0-9]{6}) exit 143"))) << err;
    const Nanos end = std::stoll(m[1]) * kNanosPerSecond + std::stoll(m[2]) * 1000;
    EXPECT_GT(end, 200 * kMs) << "the demo drew for a while first";
    const std::string path = (dir.path() / file).string();
    if (std::string(file).ends_with(".gif")) {
      const DecodedGif gif = DecodeGif(path);
      ASSERT_TRUE(gif.ok) << gif.error;
      EXPECT_EQ(gif.totalDelay, Centiseconds(end));
    } else {
      auto probe = ProbeVideo(path);
      // The refresh that came due as the signal arrived may not have been shown.
      const int frames = std::atoi(probe["nb_read_frames"].c_str());
      const int refreshes = static_cast<int>(RefreshesBetween(0, end).size());
      EXPECT_TRUE(frames == refreshes || frames == refreshes - 1) << frames << " frames, " << refreshes << " refreshes";
    }
  }
}

// A video that cannot be written whole (a full disk, as a limit on the size
// of the files a process writes makes it) is reported, the recorder stops
// without ending the run, and nothing is left under the video's name: the
// file gets its name only when complete, so a file of that name from before
// stays as it was. One that can be written replaces it.
TEST(RecordVideo, AVideoThatCannotBeWrittenLeavesNothingUnderItsName) {
  for (const char* file : {"v.mp4", "v.mkv", "v.webm"}) {
    for (const bool full : {true, false}) {
      SCOPED_TRACE(std::string(file) + (full ? ", full disk" : ", room enough"));
      TempDir dir;
      const fs::path path = dir.path() / file;
      std::ofstream(path) << "from before";
      const fs::path logPath = dir.path() / "log.txt";
      std::fflush(stdout);
      std::fflush(stderr);
      const pid_t pid = ::fork();
      if (pid == 0) {
        if (full) {
          std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
          const rlimit limit{60'000, 60'000};
          if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(122);
        }
        std::FILE* log = std::fopen(logPath.c_str(), "w");
        if (log == nullptr) ::_exit(121);
        app::RecorderSettings settings;
        settings.log = log;
        app::Recorder recorder(settings);
        picture::IndexedImage picture;
        picture.width = 320;
        picture.height = 200;
        picture.palette.assign(768, 0);
        picture.pixels.assign(64000, 0);
        recorder.Start(path.string(), picture, 0);
        for (int k = 1; k < 200 && recorder.active(); ++k) {
          for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
            picture.pixels[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(k) * 13);  // noise
          }
          picture.palette[3 * static_cast<std::size_t>(k % 256)] = static_cast<std::uint8_t>(k);
          recorder.AddPicture(picture, Machine::RefreshTime(static_cast<std::uint64_t>(k)));
        }
        recorder.Stop(Machine::RefreshTime(200));
        std::fclose(log);
        ::_exit(recorder.failed() ? 1 : 0);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      const std::string log = ReadFileText(logPath);
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
      EXPECT_EQ(names.size(), 2u) << "no stray file";
      if (full) {
        EXPECT_EQ(WEXITSTATUS(status), 1) << log;
        EXPECT_TRUE(std::regex_search(log, std::regex("spindrel: recording \".*v\\.(mp4|mkv|webm)\" (stopped|failed): "
                                                      ".*File too large \\(the unfinished file was removed\\)")))
            << log;
        EXPECT_EQ(ReadFileText(path), "from before");
      } else {
        EXPECT_EQ(WEXITSTATUS(status), 0) << log;
        EXPECT_EQ(ProbeVideo(path.string())["nb_read_frames"], "200") << log;
      }
    }
  }
}

}  // namespace
}  // namespace spindrel::testing
