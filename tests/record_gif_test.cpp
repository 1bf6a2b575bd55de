// GIF recordings read back with giflib: the LZW data, the frames' pictures and
// palettes against the pictures the display showed, the delays against the
// virtual clock; and the scaling of both display modes into one frame size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <random>

#include "app/record/gif_lzw.h"
#include "app/record/gif_writer.h"
#include "app/record/recorder.h"
#include "host/headless/headless_host.h"
#include "picture/frame_fit.h"
#include "tests/support/record_helpers.h"
#include "tests/support/run_program.h"

namespace spindrel::app {
namespace {

using testing::DecodedGif;
using testing::DecodeGif;
using testing::ShowsDisplay;
using testing::TempDir;

// A millisecond in the virtual clock's nanoseconds, used to shift start and stop times.
constexpr Nanos kMs = kNanosPerMilli;

// A one-frame GIF around raw LZW data, as small as the format allows.
std::vector<std::uint8_t> SingleFrameGif(const std::vector<std::uint8_t>& pixels, int width, int height, int bits) {
  // The GIF89a header, then the logical screen descriptor: width, height, a packed byte, the
  // background index and the aspect byte.
  std::vector<std::uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
  // GIF stores 16-bit values little-endian: 640 is written as 0x80, 0x02.
  auto put16 = [&](int v) {
    g.push_back(static_cast<std::uint8_t>(v & 0xFF));
    g.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put16(width);
  put16(height);
  // The high bit says a global colour table follows; the low three bits give its size as 2^(n+1)
  // entries, so bits = 8 gives 0x87 and 256 entries.
  g.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
  g.push_back(0);
  g.push_back(0);
  // One entry per index, with red equal to the index, so the table holds exactly the 1 << bits
  // entries the packed byte announces.
  for (int i = 0; i < (1 << bits); ++i) g.insert(g.end(), {static_cast<std::uint8_t>(i), 0, 0});
  // The image descriptor (0x2C) places one image at 0,0 covering the whole screen; its packed byte
  // 0 means no local table and no interlacing.
  g.push_back(0x2C);
  put16(0);
  put16(0);
  put16(width);
  put16(height);
  g.push_back(0);
  // A GIF's minimum LZW code size is at least 2, so a two-colour picture (bits = 1) is encoded
  // with code size 2. The encoded data is appended to g before the trailer byte 0x3B.
  LzwEncode(pixels.data(), pixels.size(), std::max(2, bits), g);
  g.push_back(0x3B);
  return g;
}

// Whatever LzwEncode writes must decode with giflib to the exact points, for several colour counts
// and point patterns.
TEST(RecordGifLzw, DecodesToTheSamePixels) {
  struct Case {
    const char* what;
    int bits;
    int width;
    int height;
    int kind;  // 0 noise, 1 runs, 2 one colour, 3 a ramp
  };
  const Case cases[] = {
      {"noise, 256 colours (many table resets)", 8, 640, 480, 0},
      {"noise, 16 colours", 4, 333, 211, 0},
      {"noise, 2 colours (the smallest code size)", 1, 97, 53, 0},
      {"noise, 4 colours", 2, 200, 100, 0},
      {"runs of random length", 8, 640, 400, 1},
      {"one colour (codes grow to 12 bits fast)", 8, 640, 480, 2},
      {"a ramp", 8, 256, 256, 3},
      {"a single pixel", 8, 1, 1, 0},
  };
  TempDir dir;
  // A fixed seed gives the same pictures on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height);
    const int colours = 1 << c.bits;
    std::size_t i = 0;
    while (i < pixels.size()) {
      const auto value = static_cast<std::uint8_t>(rng() % colours);
      // For runs (kind 1) one value fills 1 to 300 points. The other kinds draw a new value for
      // each point, which kinds 2 and 3 then ignore.
      std::size_t run = c.kind == 1 ? 1 + rng() % 300 : 1;
      for (; run > 0 && i < pixels.size(); --run, ++i) {
        // Kind 2 is always index 5; kind 3 uses i % colours, so with 256 colours the ramp wraps
        // every 256 points.
        pixels[i] = c.kind == 2 ? 5 : c.kind == 3 ? static_cast<std::uint8_t>(i % colours) : value;
      }
    }
    const std::string path = (dir.path() / "lzw.gif").string();
    const auto bytes = SingleFrameGif(pixels, c.width, c.height, c.bits);
    // Each case overwrites the same file in the shared folder.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    ASSERT_NE(gif, nullptr) << c.what;
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << c.what << ": " << GifErrorString(gif->Error);
    ASSERT_EQ(gif->ImageCount, 1) << c.what;
    // RasterBits holds width * height indices after DGifSlurp; exactly pixels.size() of them are
    // copied.
    const std::vector<std::uint8_t> decoded(gif->SavedImages[0].RasterBits,
                                            gif->SavedImages[0].RasterBits + pixels.size());
    EXPECT_EQ(decoded, pixels) << c.what;
    DGifCloseFile(gif, &err);
  }
}

// The frame scaler must keep every display point whole: each frame point shows one source point,
// with whole-number repeats in the patterns listed.
TEST(RecordFrame, BothModesScaleIntoOneFrameWithTheirPointsKept) {
  struct Case {
    const char* what;
    int sw, sh, dw, dh;
    std::vector<int> timesPerColumn;  // how often source columns 0, 1, 2... are shown
    std::vector<int> timesPerRow;     // the same for rows, repeating
  };
  const Case cases[] = {
      {"mode 13h in 640 x 400: exact doubling", 320, 200, 640, 400, {2, 2, 2, 2}, {2, 2, 2, 2}},
      {"text page in 640 x 400: the ninth column of each cell goes",
       720,
       400,
       640,
       400,
       {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0},
       {1, 1, 1}},
      {"mode 13h in 640 x 480", 320, 200, 640, 480, {2, 2}, {3, 2, 3, 2, 2, 3, 2, 3, 2, 2}},
      {"text page in 640 x 480", 720, 400, 640, 480, {1, 1, 1, 1, 1, 1, 1, 1, 0}, {2, 1, 1, 1, 1, 2, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    picture::IndexedImage display;
    display.width = c.sw;
    display.height = c.sh;
    // A palette of 768 bytes all set to 9; the frame must carry it over unchanged.
    display.palette.assign(768, 9);
    // Each point holds its column (low byte) so that the frame tells which
    // display column it shows; a second picture does the same for rows.
    for (int pass = 0; pass < 2; ++pass) {
      display.pixels.resize(static_cast<std::size_t>(c.sw) * c.sh);
      for (int y = 0; y < c.sh; ++y) {
        // Values over 255 wrap in the byte: column 300 stores 44, which is why the check below
        // follows the frame in order.
        for (int x = 0; x < c.sw; ++x) display.pixels[y * c.sw + x] = static_cast<std::uint8_t>(pass == 0 ? x : y);
      }
      picture::IndexedImage frame;
      picture::ScaleToFrame(display, c.dw, c.dh, frame);
      ASSERT_EQ(frame.width, c.dw);
      ASSERT_EQ(frame.height, c.dh);
      EXPECT_EQ(frame.palette, display.palette);
      const int span = pass == 0 ? c.dw : c.dh;
      std::vector<int> counts(pass == 0 ? c.sw : c.sh, 0);
      for (int i = 0; i < span; ++i) {
        // Along the first row (columns) or the first column (rows); the low
        // byte repeats every 256, so count in order.
        const std::uint8_t v = pass == 0 ? frame.pixels[i] : frame.pixels[static_cast<std::size_t>(i) * c.dw];
        // Frame point i shows source point i * sw / dw, rounded down. For 720 into 640, frame
        // column 7 gives 7 and frame column 8 gives 9, so source column 8 is skipped. For 200 rows
        // into 480, frame rows 0 to 2 all give 0.
        const int source = pass == 0 ? i * c.sw / c.dw : i * c.sh / c.dh;
        // Each point is checked against the expected source index, not just counted, so a wrong
        // mapping fails even if the repeat counts happen to match.
        ASSERT_EQ(v, static_cast<std::uint8_t>(source)) << c.what;
        ++counts[source];
      }
      const std::vector<int>& want = pass == 0 ? c.timesPerColumn : c.timesPerRow;
      for (std::size_t s = 0; s < counts.size(); ++s) {
        // A pattern shorter than the source repeats: for 720 columns the nine entries apply to
        // each text cell in turn.
        ASSERT_EQ(counts[s], want[s % want.size()]) << c.what << (pass == 0 ? ": column " : ": row ") << s;
      }
    }
  }
}

// The pictures of a made-up run, one per display refresh: a square that moves,
// pictures repeated for a refresh or more, palettes that change, and a text
// page in the middle.
picture::IndexedImage Picture(int k) {
  // A refresh with k % 3 == 1 reuses the previous refresh's picture (k = 4 shows phase 3), so some
  // pictures last two refreshes. Refreshes 90 to 109 all show phase 90, a still stretch of 20
  // refreshes.
  int phase = k % 3 == 1 ? k - 1 : k;
  if (k >= 90 && k < 110) phase = 90;
  picture::IndexedImage p;
  // Phases 40 to 51 give a 720 by 400 text page whose 48-byte palette changes with the phase; all
  // other phases give 320 by 200 pictures with a 768-byte palette.
  if (phase >= 40 && phase < 52) {
    p.width = 720;
    p.height = 400;
    p.palette.resize(48);
    for (int i = 0; i < 48; ++i) p.palette[i] = static_cast<std::uint8_t>(i * 5 + phase);
    p.pixels.resize(720 * 400);
    for (int y = 0; y < 400; ++y) {
      // Cells are 9 points wide and 16 high; the phase shifts them sideways, and the value cycles
      // through 16 colours.
      for (int x = 0; x < 720; ++x) p.pixels[y * 720 + x] = static_cast<std::uint8_t>(((x + phase) / 9 + y / 16) % 16);
    }
    return p;
  }
  p.width = 320;
  p.height = 200;
  p.palette.resize(768);
  for (int i = 0; i < 256; ++i) {
    p.palette[3 * i] = static_cast<std::uint8_t>(i);
    p.palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
    // Blue changes only when phase / 10 changes, so some refreshes change the palette without
    // moving the picture's colours far.
    p.palette[3 * i + 2] = static_cast<std::uint8_t>(i * 7 + phase / 10 * 40);
  }
  p.pixels.assign(64000, static_cast<std::uint8_t>(phase / 25));
  // x0 is at most 299 and y0 at most 179, so the 20 by 20 square always fits inside 320 by 200.
  const int x0 = phase * 3 % 300;
  const int y0 = phase * 2 % 180;
  for (int y = y0; y < y0 + 20; ++y) {
    for (int x = x0; x < x0 + 20; ++x) p.pixels[y * 320 + x] = static_cast<std::uint8_t>(phase % 200 + 30);
  }
  return p;
}

TEST(RecordGif, FramesShowTheRefreshesAtTheirTimesAndDelaysAddUpToTheDuration) {
  struct Case {
    const char* what;
    int minDelay;
    Nanos startShift;  // the recording begins this long before refresh 3
    int endRefresh;    // it ends at this refresh's time plus endShift
    Nanos endShift;
  };
  const Case cases[] = {
      {"every refresh, started on a refresh, stopped on one", 1, 0, 160, 0},
      {"every refresh, started and stopped between refreshes", 1, 9 * kMs, 160, 4 * kMs},
      {"browser-safe delays, started on a refresh", 2, 0, 160, 0},
      {"browser-safe delays, between refreshes", 2, 3 * kMs, 161, 11 * kMs},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = (dir.path() / "run.gif").string();
    // What the display showed: the picture at the start, then each refresh.
    std::vector<testing::Shown> shown;
    // The recording starts exactly on refresh 3 or startShift before it, and ends at endRefresh
    // plus endShift.
    const Nanos origin = Machine::RefreshTime(3) - c.startShift;
    const Nanos end = Machine::RefreshTime(c.endRefresh) + c.endShift;
    {
      RecorderSettings settings;
      settings.gifMinDelay = c.minDelay;
      Recorder recorder(settings);
      // When the recording starts between refreshes, the display still shows refresh 2's picture
      // until refresh 3.
      shown.emplace_back(origin, Picture(c.startShift == 0 ? 3 : 2));
      ASSERT_TRUE(recorder.Start(path, shown.back().second, origin)) << c.what;
      // Pictures are added from the first refresh after the start up to and including any refresh
      // that lands exactly on the end.
      for (int k = c.startShift == 0 ? 4 : 3; Machine::RefreshTime(k) <= end; ++k) {
        shown.emplace_back(Machine::RefreshTime(k), Picture(k));
        recorder.AddPicture(shown.back().second, shown.back().first);
      }
      // The recorder is destroyed at the end of this block, before the file is decoded.
      ASSERT_TRUE(recorder.Stop(end)) << c.what;
    }
    // ExpectGifShows compares the frames and delays with what the display showed, given the start,
    // the end and the minimum delay.
    testing::ExpectGifShows(DecodeGif(path), shown, origin, end, c.minDelay, c.what);
  }
}

TEST(RecordGif, AnUnchangedPictureIsOneFrameHoweverLong) {
  struct Case {
    Nanos length;
    std::vector<int> delays;
  };
  const Case cases[] = {
      {3 * kNanosPerSecond, {300}}, {700 * kNanosPerSecond, {65535, 4465}},  // longer than one delay can say
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = (dir.path() / "still.gif").string();
    {
      Recorder recorder;
      ASSERT_TRUE(recorder.Start(path, Picture(0), 0));
      // The same picture is added at every refresh, yet the GIF must hold only one frame for each
      // delay needed.
      for (std::uint64_t k = 1; Machine::RefreshTime(k) < c.length; ++k) {
        recorder.AddPicture(Picture(0), Machine::RefreshTime(k));
      }
      ASSERT_TRUE(recorder.Stop(c.length));
    }
    const DecodedGif gif = DecodeGif(path);
    ASSERT_TRUE(gif.ok) << gif.error;
    std::vector<int> delays;
    for (const auto& f : gif.frames) {
      delays.push_back(f.delay);
      // With default settings the frame is 640 by 480, and every frame must still show picture 0.
      EXPECT_TRUE(ShowsDisplay(f.pixels, f.palette, 640, 480, Picture(0)));
    }
    EXPECT_EQ(delays, c.delays);
  }
}

TEST(RecordGif, AFullDiskIsReportedAndTheRunGoesOn) {
  TempDir dir;
  const std::string path = (dir.path() / "full.gif").string();
  // Writes to /dev/full fail with "No space left on device", which the recorder must report and
  // survive.
  ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0);
  std::FILE* log = std::tmpfile();
  RecorderSettings settings;
  settings.log = log;
  Recorder recorder(settings);
  ASSERT_TRUE(recorder.Start(path, Picture(0), 0));
  // Pictures stop being added once the recorder goes inactive after the failure.
  for (int k = 1; k < 50 && recorder.active(); ++k) recorder.AddPicture(Picture(k), Machine::RefreshTime(k));
  // Stop's result is not checked, since the recording has already failed.
  recorder.Stop(Machine::RefreshTime(50));
  EXPECT_TRUE(recorder.failed());
  EXPECT_FALSE(recorder.active());
  std::rewind(log);
  char text[512] = {};
  // At most 511 bytes are read; the zero-filled buffer keeps the text terminated.
  std::fread(text, 1, sizeof text - 1, log);
  std::fclose(log);
  EXPECT_NE(std::string(text).find("No space left on device"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find("full.gif"), std::string::npos) << text;
}

}  // namespace
}  // namespace spindrel::app

namespace spindrel::app {
namespace {

// Runs in `dir` until it goes out of scope.
class InFolder {
 public:
  // The old working folder is saved before the change so the destructor can return to it.
  // Key-started recordings get their numbered names in the current folder.
  explicit InFolder(const std::filesystem::path& dir) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

TEST(RecordKey, StartsAndStopsNumberedRecordingsInTheCurrentFolder) {
  testing::TempDir dir;
  std::FILE* log = std::tmpfile();
  Nanos last = 0;
  {
    InFolder here(dir.path());
    RecorderSettings settings;
    settings.log = log;
    // keyExtension sets the format, and so the file name, of recordings started by Toggle.
    settings.keyExtension = ".gif";
    HeadlessHost host;
    Machine pc(host);
    pc.SetMode13h();
    Recorder recorder(settings);
    // Toggle starts spindrel-001.gif at time 0 from the machine's current display.
    recorder.Toggle(pc, 0);
    // The recording holds the start picture plus one per refresh before one second; the log
    // reports 71 display refreshes.
    for (int k = 1; Machine::RefreshTime(k) < kNanosPerSecond; ++k) {
      // One byte of video memory changes at each refresh, so every refresh is a new picture.
      pc.vram[k] = static_cast<std::uint8_t>(k);
      recorder.AddFrame(pc, Machine::RefreshTime(k));
    }
    recorder.Toggle(pc, kNanosPerSecond);  // stops
    EXPECT_FALSE(recorder.active());
    // A toggle at the same moment starts the next number, spindrel-002.gif.
    recorder.Toggle(pc, kNanosPerSecond);  // a second one, never stopped by the key
    for (int k = 71; k < 100; ++k) {
      pc.vram[k] = static_cast<std::uint8_t>(k);
      last = Machine::RefreshTime(k);
      recorder.AddFrame(pc, last);
    }
  }  // the recorder completes it as it goes
  std::rewind(log);
  char text[1024] = {};
  std::fread(text, 1, sizeof text - 1, log);
  std::fclose(log);
  const std::string said = text;
  EXPECT_NE(said.find("spindrel: recording to \"spindrel-001.gif\"\n"
                      "spindrel: recorded \"spindrel-001.gif\": 1.00 s, 71 display refreshes in "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("spindrel: recording to \"spindrel-002.gif\""), std::string::npos) << said;
  EXPECT_NE(said.find("spindrel: recorded \"spindrel-002.gif\""), std::string::npos) << said;
  const DecodedGif first = DecodeGif((dir.path() / "spindrel-001.gif").string());
  ASSERT_TRUE(first.ok) << first.error;
  // 100 centiseconds, the one second between the two toggles.
  EXPECT_EQ(first.totalDelay, 100);
  const DecodedGif second = DecodeGif((dir.path() / "spindrel-002.gif").string());
  ASSERT_TRUE(second.ok) << second.error;
  // The second recording runs from one second to one refresh period after its last picture, so
  // that last picture is counted for a full refresh.
  EXPECT_EQ(second.totalDelay, testing::Centiseconds(last + kRefreshPeriod - kNanosPerSecond));
}

}  // namespace
}  // namespace spindrel::app
