/*
 * Writes an animated GIF from pictures stamped with their start times. Write keeps one pending
 * picture and emits it only when a later picture shows how long it stayed; a picture that arrives
 * within minDelay_ centiseconds replaces the pending one. Emit scales the pending picture and
 * encodes it into bytes_, and Flush writes bytes_ to the file and clears it. The first frame also
 * carries the header, the global colour table and the loop extension. Later frames encode only the
 * rectangle that changed from canvas_, where possible marking unchanged points with an unused
 * index.
 */
#include "app/record/gif_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "app/record/gif_lzw.h"
#include "picture/frame_fit.h"

namespace spindrel::app {
namespace {

constexpr Nanos kNanosPerCentisecond = 10'000'000;
constexpr int kMaxDelay = 0xFFFF;

// Rounds to the nearest centisecond: 14,999,999 ns gives 1 and 4,999,999 ns gives 0.
long long Centiseconds(Nanos t) { return (t + kNanosPerCentisecond / 2) / kNanosPerCentisecond; }

// Little-endian, the byte order GIF uses.
void Put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Bits per index of a colour table with `entries` entries (1..8).
int TableBits(std::size_t entries) {
  // 256 entries need 8 bits, 17 need 5, and 1 or 2 need 1.
  int bits = 1;
  while ((std::size_t{1} << bits) < entries && bits < 8) ++bits;
  return bits;
}

// The palette padded with black to the 2^bits entries a GIF table holds.
std::vector<std::uint8_t> PaddedTable(const std::vector<std::uint8_t>& palette, int bits) {
  std::vector<std::uint8_t> table(palette);
  table.resize(std::size_t{3} << bits, 0);
  return table;
}

void GraphicControl(std::vector<std::uint8_t>& out, int delay, bool transparent, int index) {
  out.insert(out.end(), {0x21, 0xF9, 0x04});
  // Disposal method 1 leaves each frame on screen, so the partial and transparent frames that
  // follow are drawn over it.
  out.push_back(static_cast<std::uint8_t>((1 << 2) | (transparent ? 1 : 0)));  // keep the frame in place
  Put16(out, delay);
  out.push_back(static_cast<std::uint8_t>(index));
  out.push_back(0);
}

// errno is cleared before each write, so 0 here means the failure gave no reason.
std::string Reason(int err) { return err == 0 ? "write error" : std::strerror(err); }

}  // namespace

GifWriter::~GifWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

bool GifWriter::Open(const std::string& path, std::string& error) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool GifWriter::Write(const picture::IndexedImage& picture, Nanos start, int /*refreshes*/, std::string& error) {
  const long long cs = Centiseconds(start);
  if (!pending_) {
    pendingStart_ = cs;
  } else if (cs - pendingStart_ >= minDelay_) {
    // With minDelay_ 2 and a frame pending from 100, a picture at 101 replaces it, while one at
    // 103 emits it with delay 3; the delay is capped at 2^30 before Emit splits it.
    if (!Emit(static_cast<int>(std::min<long long>(cs - pendingStart_, 1LL << 30)), error)) return false;
    pendingStart_ = cs;
  }
  // Otherwise the picture came too soon after the pending frame began, and
  // takes that frame over.
  pending_ = picture;
  return true;
}

bool GifWriter::Finish(Nanos end, std::string& error) {
  if (file_ == nullptr) return true;
  if (pending_) {
    const long long delay = Centiseconds(end) - pendingStart_;
    // Emitting even with a zero delay when no frame exists yet means every file that got a picture
    // holds at least one frame.
    if (delay > 0 || frames_ == 0) {
      if (!Emit(static_cast<int>(std::clamp<long long>(delay, 0, 1LL << 30)), error)) return false;
    }
    pending_.reset();
  }
  if (frames_ == 0) {
    // Nothing was shown: an empty but well-formed file.
    const std::uint8_t header[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    bytes_.assign(std::begin(header), std::end(header));
  }
  bytes_.push_back(0x3B);
  bool ok = Flush(error);
  errno = 0;
  // A close failure is reported only when the flush succeeded, so the first error is the one kept.
  if (std::fclose(file_) != 0 && ok) {
    error = Reason(errno);
    ok = false;
  }
  file_ = nullptr;
  return ok;
}

bool GifWriter::Flush(std::string& error) {
  errno = 0;
  const bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), file_) == bytes_.size() && std::fflush(file_) == 0;
  bytes_.clear();
  if (!ok) error = Reason(errno);
  return ok;
}

bool GifWriter::Emit(int delay, std::string& error) {
  if (size_.chosen()) {
    picture::FitToFrameNearest(*pending_, size_, frame_);
  } else {
    picture::ScaleToFrame(*pending_, picture::kFrameWidth, picture::kFrameHeightSquare, frame_);
  }
  // A delay of 70000 becomes a frame of 65535 followed by an unchanged frame of 4465, which the
  // incremental path encodes as a one-point transparent rectangle.
  EncodeFrame(std::min(delay, kMaxDelay));
  // A picture that stays longer than the longest delay is held by frames
  // that change nothing.
  for (delay -= kMaxDelay; delay > 0; delay -= kMaxDelay) EncodeFrame(std::min(delay, kMaxDelay));
  return Flush(error);
}

void GifWriter::EncodeFrame(int delay) {
  const int width = frame_.width;
  const int height = frame_.height;
  const int bits = TableBits(frame_.palette.size() / 3);
  std::vector<std::uint8_t> table = PaddedTable(frame_.palette, bits);
  if (frames_ == 0) {
    const char* magic = "GIF89a";
    bytes_.insert(bytes_.end(), magic, magic + 6);
    Put16(bytes_, width);
    Put16(bytes_, height);
    // Bit 0x80 marks a global table, 7 << 4 sets the colour resolution, and the low bits give its
    // size as 2^(bits).
    bytes_.push_back(static_cast<std::uint8_t>(0x80 | (7 << 4) | (bits - 1)));
    bytes_.push_back(0);  // background colour
    bytes_.push_back(0);  // no pixel aspect
    // global_ is kept so that later frames can tell whether they need a local table.
    global_ = table;
    bytes_.insert(bytes_.end(), global_.begin(), global_.end());
    // Loop forever.
    const std::uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                 'E',  '2',  '.',  '0', 3,   1,   0,   0,   0};
    bytes_.insert(bytes_.end(), std::begin(loop), std::end(loop));
  }

  int x0 = 0, y0 = 0, x1 = width, y1 = height;
  bool transparent = false;
  int clear = 0;
  // Frames are compared only when the palette and size match the previous frame; otherwise the
  // whole frame is written without transparency.
  const bool incremental =
      frames_ > 0 && canvas_.palette == frame_.palette && canvas_.width == width && canvas_.height == height;
  const std::uint8_t* now = frame_.pixels.data();
  const std::uint8_t* before = incremental ? canvas_.pixels.data() : nullptr;
  if (incremental) {
    // The rectangle of changed points (one point when nothing changed).
    y0 = height;
    y1 = 0;
    x0 = width;
    x1 = 0;
    for (int y = 0; y < height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * width;
      if (std::memcmp(now + row, before + row, width) == 0) continue;
      int left = 0;
      while (now[row + left] == before[row + left]) ++left;
      int right = width;
      while (now[row + right - 1] == before[row + right - 1]) --right;
      y0 = std::min(y0, y);
      y1 = y + 1;
      x0 = std::min(x0, left);
      x1 = std::max(x1, right);
    }
    // When nothing changed, a single point at the origin still carries the frame's delay.
    if (y1 == 0) {
      x0 = y0 = 0;
      x1 = y1 = 1;
    }
    // An index that no changed point uses can stand for "unchanged".
    std::array<bool, 256> used{};
    for (int y = y0; y < y1; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * width;
      for (int x = x0; x < x1; ++x) {
        if (now[row + x] != before[row + x]) used[now[row + x]] = true;
      }
    }
    // Only indices the table can hold are tried; if every one is used, no index is transparent and
    // the rectangle is copied as it is.
    for (int i = 0; i < (1 << bits); ++i) {
      if (!used[i]) {
        clear = i;
        transparent = true;
        break;
      }
    }
  }
  const int w = x1 - x0;
  const int h = y1 - y0;
  rect_.resize(static_cast<std::size_t>(w) * h);
  std::uint8_t* out = rect_.data();
  for (int y = y0; y < y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * width;
    if (transparent) {
      for (int x = x0; x < x1; ++x) {
        *out++ = now[row + x] == before[row + x] ? static_cast<std::uint8_t>(clear) : now[row + x];
      }
    } else {
      std::memcpy(out, now + row + x0, w);
      out += w;
    }
  }

  GraphicControl(bytes_, delay, transparent, clear);
  bytes_.push_back(0x2C);
  Put16(bytes_, x0);
  Put16(bytes_, y0);
  Put16(bytes_, w);
  Put16(bytes_, h);
  // A local table is written only when this frame's padded palette differs from the first frame's.
  const bool local = table != global_;
  bytes_.push_back(static_cast<std::uint8_t>(local ? 0x80 | (bits - 1) : 0));
  if (local) bytes_.insert(bytes_.end(), table.begin(), table.end());
  // GIF needs a minimum code size of at least 2, even for 1-bit tables.
  LzwEncode(rect_.data(), rect_.size(), std::max(2, bits), bytes_);
  ++frames_;
  // canvas_ becomes the full picture now on screen, which the next frame is compared against.
  canvas_ = frame_;
}

}  // namespace spindrel::app
