/*
 * Encodes recorded pictures as a looping animated GIF through giflib. The Collect callback gathers
 * giflib's output in bytes_, and Flush writes it to the file after each emitted picture. Write
 * holds one picture pending and emits it only when a later one comes at least minDelay_
 * centiseconds after it began, using that gap as its delay. Finish emits the last picture against
 * the end time and closes the file. EncodeFrame writes the screen description and the loop block
 * with the first frame; after that, when size and palette match the last frame written, it writes
 * only the rectangle that changed.
 */
#include "app/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "app/record_frame.h"

namespace spindrel::app {
namespace {

constexpr Nanos kNanosPerCentisecond = 10'000'000;
constexpr int kMaxDelay = 0xFFFF;

// Rounds to the nearest centisecond: 15 ms gives 2, and 14 ms gives 1.
long long Centiseconds(Nanos t) { return (t + kNanosPerCentisecond / 2) / kNanosPerCentisecond; }

// Bits per index of a colour table with `entries` entries (1..8).
int TableBits(std::size_t entries) {
  int bits = 1;
  while ((std::size_t{1} << bits) < entries && bits < 8) ++bits;
  return bits;
}

// The palette padded with black to the 2^bits entries a GIF table holds.
std::vector<std::uint8_t> PaddedTable(const std::vector<std::uint8_t>& palette, int bits) {
  std::vector<std::uint8_t> table(palette);
  // For example, a 5-colour palette with 3 bits grows to 24 bytes, and the last three entries are
  // black.
  table.resize(std::size_t{3} << bits, 0);
  return table;
}

// A colour table as giflib takes it (freed with GifFreeMapObject).
ColorMapObject* MakeMap(const std::vector<std::uint8_t>& table) {
  const int count = static_cast<int>(table.size() / 3);
  ColorMapObject* map = GifMakeMapObject(count, nullptr);
  if (map == nullptr) return nullptr;
  for (int i = 0; i < count; ++i) {
    map->Colors[i] = {table[3 * static_cast<std::size_t>(i)], table[3 * static_cast<std::size_t>(i) + 1],
                      table[3 * static_cast<std::size_t>(i) + 2]};
  }
  return map;
}

std::string Reason(int err) { return err == 0 ? "write error" : std::strerror(err); }

std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return std::string("GIF encoder: ") + (text != nullptr ? text : "failed");
}

}  // namespace

GifWriter::~GifWriter() {
  if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
  if (file_ != nullptr) std::fclose(file_);
}

int GifWriter::Collect(GifFileType* gif, const std::uint8_t* data, int length) {
  auto* self = static_cast<GifWriter*>(gif->UserData);
  self->bytes_.insert(self->bytes_.end(), data, data + length);
  // Returning the full length tells giflib that every byte was taken.
  return length;
}

bool GifWriter::Open(const std::string& path, std::string& error) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  int code = 0;
  // UserData is this writer, which Collect uses to reach bytes_.
  gif_ = EGifOpen(this, Collect, &code);
  if (gif_ == nullptr) {
    error = GifError(code);
    return false;
  }
  // Marks the file as GIF89, which the graphics-control and application extensions need.
  EGifSetGifVersion(gif_, true);
  return true;
}

bool GifWriter::Write(const IndexedImage& picture, Nanos start, int /*refreshes*/, std::string& error) {
  const long long cs = Centiseconds(start);
  if (!pending_) {
    pendingStart_ = cs;
  } else if (cs - pendingStart_ >= minDelay_) {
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
    // A last picture shorter than a centisecond is dropped. The exception is when nothing has been
    // emitted yet; then it goes out with delay 0.
    if (delay > 0 || frames_ == 0) {
      if (!Emit(static_cast<int>(std::clamp<long long>(delay, 0, 1LL << 30)), error)) return false;
    }
    pending_.reset();
  }
  bool ok = true;
  // Nothing shown: an empty but well-formed file, one point without colours.
  if (frames_ == 0 && EGifPutScreenDesc(gif_, 1, 1, 1, 0, nullptr) == GIF_ERROR) {
    error = GifError(gif_->Error);
    ok = false;
  }
  int code = 0;
  if (EGifCloseFile(gif_, &code) == GIF_ERROR && ok) {  // ends the file and frees the encoder
    error = GifError(code);
    ok = false;
  }
  // gif_ is cleared because EGifCloseFile has already freed the encoder, so the destructor must
  // not close it again.
  gif_ = nullptr;
  ok = Flush(error) && ok;
  errno = 0;
  if (std::fclose(file_) != 0 && ok) {
    error = Reason(errno);
    ok = false;
  }
  file_ = nullptr;
  return ok;
}

bool GifWriter::Flush(std::string& error) {
  // errno is cleared so that a failed write which sets no errno reads as "write error" through
  // Reason.
  errno = 0;
  const bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), file_) == bytes_.size() && std::fflush(file_) == 0;
  bytes_.clear();
  if (!ok) error = Reason(errno);
  return ok;
}

bool GifWriter::Emit(int delay, std::string& error) {
  ScaleToFrame(*pending_, kFrameWidth, kFrameHeightSquare, frame_);
  if (!EncodeFrame(std::min(delay, kMaxDelay), error)) return false;
  // A picture that stays longer than the longest delay is held by frames
  // that change nothing.
  for (delay -= kMaxDelay; delay > 0; delay -= kMaxDelay) {
    // For example, a delay of 70000 cs is written as 65535 and then 4465.
    if (!EncodeFrame(std::min(delay, kMaxDelay), error)) return false;
  }
  // Output is flushed after every emitted picture, so the file grows as the recording goes.
  return Flush(error);
}

bool GifWriter::EncodeFrame(int delay, std::string& error) {
  const int width = frame_.width;
  const int height = frame_.height;
  const int bits = TableBits(frame_.palette.size() / 3);
  std::vector<std::uint8_t> table = PaddedTable(frame_.palette, bits);
  if (frames_ == 0) {
    global_ = table;
    ColorMapObject* map = MakeMap(global_);
    // 8 bits per primary, background colour 0, no pixel aspect.
    const bool described = map != nullptr && EGifPutScreenDesc(gif_, width, height, 8, 0, map) != GIF_ERROR;
    GifFreeMapObject(map);
    // Loop forever.
    const std::uint8_t loop[] = {1, 0, 0};
    if (!described || EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
      error = GifError(gif_->Error);
      return false;
    }
  }

  int x0 = 0, y0 = 0, x1 = width, y1 = height;
  bool transparent = false;
  int clear = 0;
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
      // The memcmp above proved a difference in this row, so both scans stop inside it.
      int left = 0;
      while (now[row + left] == before[row + left]) ++left;
      int right = width;
      while (now[row + right - 1] == before[row + right - 1]) --right;
      y0 = std::min(y0, y);
      // Rows are scanned downwards, so the last changed row sets the bottom edge.
      y1 = y + 1;
      x0 = std::min(x0, left);
      x1 = std::max(x1, right);
    }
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
    // The first index of the padded table that no changed point uses becomes transparent. When
    // every index is used, the rectangle is copied as it is.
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

  // Keep the frame in place; the delay; the transparent index.
  const std::uint8_t control[] = {static_cast<std::uint8_t>((1 << 2) | (transparent ? 1 : 0)),
                                  static_cast<std::uint8_t>(delay & 0xFF), static_cast<std::uint8_t>(delay >> 8),
                                  static_cast<std::uint8_t>(clear)};
  // The first frame's table is the global one; a frame with any other table carries its own local
  // table.
  ColorMapObject* local = table != global_ ? MakeMap(table) : nullptr;
  const bool ok = (local != nullptr || table == global_) &&
                  EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_ERROR &&
                  EGifPutImageDesc(gif_, x0, y0, w, h, false, local) != GIF_ERROR &&
                  EGifPutLine(gif_, rect_.data(), w * h) != GIF_ERROR;
  GifFreeMapObject(local);
  if (!ok) {
    error = GifError(gif_->Error);
    return false;
  }
  ++frames_;
  // canvas_ keeps the frame just written, and the next frame is compared against it.
  canvas_ = frame_;
  return true;
}

}  // namespace spindrel::app
