// Reading recordings back for tests: GIF through giflib (frames composed as a
// viewer shows them), indexed PNG through zlib, videos through ffprobe and
// ffmpeg; and running the program with its arguments as a list.
#pragma once

#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/record/png_writer.h"
#include "core/machine.h"

namespace spindrel::testing {

// One GIF frame as a viewer shows it: the whole canvas of palette indices
// after the frame is drawn, the palette it was drawn with, its start and delay
// in centiseconds.
struct ShownFrame {
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> palette;
  int start = 0;
  int delay = 0;
  int disposal = 0;
};

struct DecodedGif {
  bool ok = false;
  std::string error;
  int width = 0;
  int height = 0;
  std::vector<ShownFrame> frames;
  int totalDelay = 0;
  // The frame on screen at centisecond `cs`.
  const ShownFrame* At(int cs) const {
    for (const ShownFrame& f : frames) {
      if (cs >= f.start && cs < f.start + f.delay) return &f;
    }
    return nullptr;
  }
};

inline DecodedGif DecodeGif(const std::string& path) {
  DecodedGif out;
  int err = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
  if (gif == nullptr) {
    out.error = GifErrorString(err);
    return out;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    out.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &err);
    return out;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(out.width) * out.height, 0);
  int t = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const std::uint8_t p = image.RasterBits[y * d.Width + x];
        if (gcb.TransparentColor != NO_TRANSPARENT_COLOR && p == gcb.TransparentColor) continue;
        canvas[static_cast<std::size_t>(d.Top + y) * out.width + d.Left + x] = p;
      }
    }
    ShownFrame f;
    f.pixels = canvas;
    for (int c = 0; map != nullptr && c < map->ColorCount; ++c) {
      f.palette.push_back(map->Colors[c].Red);
      f.palette.push_back(map->Colors[c].Green);
      f.palette.push_back(map->Colors[c].Blue);
    }
    f.start = t;
    f.delay = gcb.DelayTime;
    f.disposal = gcb.DisposalMode;
    t += gcb.DelayTime;
    out.frames.push_back(std::move(f));
  }
  out.totalDelay = t;
  out.ok = true;
  DGifCloseFile(gif, &err);
  return out;
}

// Does `frame` (width x height, palette) show `display` (a snapshot) scaled
// into it? Frame point (x, y) shows display point (x * w / width, y * h /
// height); the frame's palette starts with the display's, any rest is black.
// On a mismatch `why` says where.
inline bool ShowsDisplay(const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& palette, int width,
                         int height, const picture::IndexedImage& display, std::string* why = nullptr) {
  if (palette.size() < display.palette.size() ||
      !std::equal(display.palette.begin(), display.palette.end(), palette.begin())) {
    if (why) *why = "palette differs";
    return false;
  }
  for (std::size_t i = display.palette.size(); i < palette.size(); ++i) {
    if (palette[i] != 0) {
      if (why) *why = "padding of the palette is not black";
      return false;
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sx = x * display.width / width;
      const int sy = y * display.height / height;
      if (pixels[static_cast<std::size_t>(y) * width + x] != display.pixels[sy * display.width + sx]) {
        if (why) *why = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
        return false;
      }
    }
  }
  return true;
}

inline int Centiseconds(Nanos t) { return static_cast<int>((t + 5'000'000) / 10'000'000); }

// A picture the display showed from a virtual time on.
using Shown = std::pair<Nanos, picture::IndexedImage>;

// Checks a GIF recorded from `origin` to `end` against what the display
// showed: the delays add up to the length (to the centisecond), no frame but
// the last is shorter than `minDelay`, and at the centisecond where each
// picture appeared the GIF shows it, or one that appeared less than
// `minDelay` centiseconds after it.
inline void ExpectGifShows(const DecodedGif& gif, const std::vector<Shown>& shown, Nanos origin, Nanos end,
                           int minDelay, const std::string& what) {
  ASSERT_TRUE(gif.ok) << what << ": " << gif.error;
  EXPECT_EQ(gif.width, 640) << what;
  EXPECT_EQ(gif.height, 480) << what;
  EXPECT_EQ(gif.totalDelay, Centiseconds(end - origin)) << what;
  EXPECT_LE(std::abs(gif.totalDelay * 10'000'000LL - (end - origin)), 5'000'000) << what;
  for (std::size_t f = 0; f < gif.frames.size(); ++f) {
    if (f + 1 < gif.frames.size()) {
      EXPECT_GE(gif.frames[f].delay, minDelay) << what << " frame " << f;
    }
    EXPECT_EQ(gif.frames[f].disposal, DISPOSE_DO_NOT) << what;
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i].first >= end) break;
    const int cs = Centiseconds(shown[i].first - origin);
    const ShownFrame* frame = gif.At(cs);
    if (frame == nullptr) {
      EXPECT_EQ(cs, gif.totalDelay) << what << ": only the very end may be missing";
      continue;
    }
    bool found = false;
    std::string why;
    for (std::size_t j = i; j < shown.size() && shown[j].first < end && !found; ++j) {
      if (Centiseconds(shown[j].first - origin) > cs + minDelay - 1) break;
      found = ShowsDisplay(frame->pixels, frame->palette, 640, 480, shown[j].second, &why);
    }
    EXPECT_TRUE(found) << what << ": picture " << i << " at " << cs << " cs (" << why << ")";
  }
}

inline std::uint32_t Get32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Reads an 8-bit indexed, non-interlaced PNG (what this program writes).
inline bool ReadIndexedPng(const std::string& path, picture::IndexedImage& image) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 8 || bytes[1] != 'P') return false;
  std::vector<std::uint8_t> packed;
  image = {};
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t len = Get32(&bytes[at]);
    const std::string type(bytes.begin() + at + 4, bytes.begin() + at + 8);
    const std::uint8_t* data = &bytes[at + 8];
    if (type == "IHDR") {
      image.width = static_cast<int>(Get32(data));
      image.height = static_cast<int>(Get32(data + 4));
      if (data[8] != 8 || data[9] != 3 || data[12] != 0) return false;
    } else if (type == "PLTE") {
      image.palette.assign(data, data + len);
    } else if (type == "pHYs") {
      image.physX = Get32(data);
      image.physY = Get32(data + 4);
    } else if (type == "IDAT") {
      packed.insert(packed.end(), data, data + len);
    }
    at += 12 + len;
  }
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(image.height) * (image.width + 1));
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, packed.data(), packed.size()) != Z_OK || size != raw.size()) return false;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = &raw[static_cast<std::size_t>(y) * (image.width + 1)];
    if (row[0] != 0) return false;  // this program writes no row filters
    image.pixels.insert(image.pixels.end(), row + 1, row + 1 + image.width);
  }
  return true;
}

// The output of a shell command.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// ffprobe's "key=value" lines for the first video stream and the container.
inline std::map<std::string, std::string> ProbeVideo(const std::string& path) {
  const std::string text = CommandOutput(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,sample_aspect_ratio,display_aspect_ratio,r_frame_rate,nb_read_frames:"
      "format=duration -of default=noprint_wrappers=1 '" +
      path + "' 2>&1");
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (const auto eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}

// Frame `index` of a video, decoded to 8-bit RGB.
inline std::vector<std::uint8_t> VideoFrameRgb(const std::string& path, int index) {
  const std::string text =
      CommandOutput("ffmpeg -v error -nostdin -i '" + path + "' -vf \"select=eq(n\\," + std::to_string(index) +
                    ")\" -vsync 0 -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The stamps of a video's frames in the order they are shown, in the
// stream's time base (num / den seconds a tick).
struct VideoTimes {
  std::int64_t num = 0;
  std::int64_t den = 1;
  std::vector<std::int64_t> pts;
};

inline VideoTimes VideoFrameTimes(const std::string& path) {
  VideoTimes out;
  const std::string base = CommandOutput(
      "ffprobe -v error -select_streams v:0 -show_entries stream=time_base -of "
      "csv=p=0 '" +
      path + "' 2>/dev/null");
  if (std::sscanf(base.c_str(), "%lld/%lld", reinterpret_cast<long long*>(&out.num),
                  reinterpret_cast<long long*>(&out.den)) != 2) {
    return out;
  }
  const std::string frames = CommandOutput(
      "ffprobe -v error -select_streams v:0 -show_entries frame=pts -of csv=p=0 '" + path + "' 2>/dev/null");
  std::size_t start = 0;
  while (start < frames.size()) {
    std::size_t end = frames.find('\n', start);
    if (end == std::string::npos) end = frames.size();
    if (end > start) out.pts.push_back(std::atoll(frames.substr(start, end - start).c_str()));
    start = end + 1;
  }
  return out;
}

// Every frame of a video as it is shown (none repeated or left out), each
// decoded to 8-bit RGB of `bytes` bytes.
inline std::vector<std::vector<std::uint8_t>> VideoFramesRgb(const std::string& path, std::size_t bytes) {
  const std::string text = CommandOutput("ffmpeg -v error -nostdin -i '" + path +
                                         "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::size_t at = 0; at + bytes <= text.size(); at += bytes) {
    frames.emplace_back(text.begin() + static_cast<std::ptrdiff_t>(at),
                        text.begin() + static_cast<std::ptrdiff_t>(at + bytes));
  }
  return frames;
}

// The refreshes at which the picture or its colours changed, from a
// --frame-hashes file: their numbers.
inline std::vector<std::uint64_t> ChangedRefreshes(const std::string& hashesPath) {
  std::vector<std::uint64_t> out;
  std::ifstream in(hashesPath);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') out.push_back(std::stoull(line));
  }
  return out;
}

// The virtual times of the display refreshes in [from, until).
inline std::vector<Nanos> RefreshesBetween(Nanos from, Nanos until) {
  std::vector<Nanos> times;
  for (std::uint64_t k = 0;; ++k) {
    const Nanos t = Machine::RefreshTime(k);
    if (t >= until) break;
    if (t >= from) times.push_back(t);
  }
  return times;
}

// A time as a key script writes it, to the nanosecond: "1.234567890s".
inline std::string ExactWhen(Nanos t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%lld.%09llds", static_cast<long long>(t / 1'000'000'000),
                static_cast<long long>(t % 1'000'000'000));
  return buf;
}

struct ChildResult {
  int exitCode = -1;
  std::string err;
};

// Runs the program with `args` in `dir`, with PATH set to `path` (unchanged
// when empty); standard error is collected.
inline ChildResult RunArgs(const std::vector<std::string>& args, const std::filesystem::path& dir,
                           const std::string& path = "") {
  const auto errFile = dir / ".stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_RDWR);
    if (err < 0 || null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(120);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    if (!path.empty()) ::setenv("PATH", path.c_str(), 1);
    std::vector<char*> argv;
    static std::string binary = SPINDREL_BINARY;
    argv.push_back(binary.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(121);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile, std::ios::binary);
  r.err.assign(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(errFile);
  return r;
}

}  // namespace spindrel::testing
