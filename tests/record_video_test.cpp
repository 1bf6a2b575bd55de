// Video recordings made through ffmpeg, read back with ffprobe and ffmpeg:
// frame count, rate, duration and aspect, and the pictures themselves; an
// ffmpeg that is missing or dies; a run ended by a signal.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "app/record/recorder.h"
#include "app/record/snapshot.h"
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
    const ChildResult r = RunArgs({"--headless", "--seed", "1", "--record", c.file, "--from", "0.5s", "--until", "1.5s",
                                   "--snapshot", ExactWhen(times[kLooked]) + ":look.png"},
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

TEST(RecordVideo, AMissingOrFailingFfmpegIsReportedWithoutEndingTheRun) {
  struct Case {
    const char* what;
    const char* program;
    bool starts;
    std::string message;
  };
  const Case cases[] = {
      {"missing", "spindrel-no-such-program", false,
       "v.mp4\": the spindrel-no-such-program program, which makes the video, was not found (install the Debian "
       "package ffmpeg)"},
      // `false` reads nothing and ends at once: writing to it must not raise
      // SIGPIPE and end this process.
      {"dies at once", "false", true, "false"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::FILE* log = std::tmpfile();
    app::RecorderSettings settings;
    settings.log = log;
    settings.ffmpeg = c.program;
    {
      app::Recorder recorder(settings);
      picture::IndexedImage picture;
      picture.width = 320;
      picture.height = 200;
      picture.palette.assign(768, 0);
      picture.pixels.assign(64000, 0);
      EXPECT_EQ(recorder.Start((dir.path() / "v.mp4").string(), picture, 0), c.starts) << c.what;
      for (int k = 1; k < 100 && recorder.active(); ++k) {
        picture.pixels[k] = 1;  // a new picture every refresh
        recorder.AddPicture(picture, Machine::RefreshTime(k));
      }
      recorder.Stop(Machine::RefreshTime(100));
      EXPECT_TRUE(recorder.failed()) << c.what;
    }
    std::rewind(log);
    char text[1024] = {};
    std::fread(text, 1, sizeof text - 1, log);
    std::fclose(log);
    EXPECT_NE(std::string(text).find(c.message), std::string::npos) << c.what << ": " << text;
    if (c.starts) {
      EXPECT_TRUE(std::regex_search(std::string(text),
                                    std::regex("spindrel: recording \".*v\\.mp4\" (stopped|failed): false (stopped "
                                               "early|failed) \\(exit status 1\\)")))
          << text;
    }
  }
}

}  // namespace
}  // namespace spindrel::testing
