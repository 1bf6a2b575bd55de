/*
 * Writes a text fingerprint of a run, one line per displayed change. HashDisplay hashes the
 * visible picture and the DAC with separate Hasher instances. Refresh writes a line only when
 * either hash differs from the previous refresh, while SceneStarted and Finish add scene and exit
 * lines. Every method does nothing once no file is open. The refresh counter advances on every
 * Refresh call, written or not, so the numbers in the file are true refresh indices.
 */
#include "app/record/frame_hashes.h"

#include <cerrno>
#include <cstring>

#include "app/cli/when.h"
#include "app/record/snapshot.h"
#include "core/machine.h"

namespace spindrel::app {
namespace {

// FNV-1a over 64-bit words, folded to 32 bits: fast enough to run at every
// refresh of a headless run, and any change of a byte changes the hash.
class Hasher {
 public:
  // Whole 8-byte words are mixed first and any tail byte by byte, so 64000 bytes are 8000 words
  // with no tail; memcpy reads words that may be unaligned.
  void Add(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      Mix(word);
    }
    for (; i < size; ++i) Mix(data[i]);
  }
  void Add(std::uint64_t value) { Mix(value); }
  // The upper 32 bits are folded into the lower 32 rather than dropped.
  std::uint32_t Value() const { return static_cast<std::uint32_t>(h_ ^ (h_ >> 32)); }

 private:
  void Mix(std::uint64_t word) {
    h_ ^= word;
    h_ *= 0x100000001B3ull;
    h_ ^= h_ >> 29;
  }
  std::uint64_t h_ = 0xCBF29CE484222325ull;
};

}  // namespace

FrameHash HashDisplay(const Machine& machine) {
  Hasher picture;
  if (machine.mode() == VideoMode::kMode13h) {
    // In mode 13h the 64000 bytes of video memory are hashed directly, with no capture step.
    picture.Add(machine.vram.data(), 64000);
  } else {
    const picture::IndexedImage text = picture::CaptureDisplay(machine);
    picture.Add(text.pixels.data(), text.pixels.size());
    // The row is shifted above the column, so moving the cursor changes the hash even when no
    // pixel changes.
    picture.Add(static_cast<std::uint64_t>(machine.text().cursorRow()) << 8 |
                static_cast<std::uint64_t>(machine.text().cursorCol()));
  }
  Hasher dac;
  dac.Add(machine.dac().data(), machine.dac().size());
  return FrameHash{picture.Value(), dac.Value()};
}

FrameHashLog::~FrameHashLog() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FrameHashLog::Open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

void FrameHashLog::Refresh(const Machine& machine) {
  if (file_ == nullptr) return;
  const FrameHash hash = HashDisplay(machine);
  if (!haveLast_ || !(hash == last_)) {
    std::fprintf(file_, "%llu %08x %08x\n", static_cast<unsigned long long>(refreshes_), hash.picture, hash.dac);
  }
  last_ = hash;
  haveLast_ = true;
  ++refreshes_;
}

void FrameHashLog::SceneStarted(std::string_view name, Nanos now) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "scene %s %.*s\n", FormatSeconds(now).c_str(), static_cast<int>(name.size()), name.data());
}

bool FrameHashLog::Finish(int code) {
  if (file_ == nullptr) return true;
  std::fprintf(file_, "exit %llu %d\n", static_cast<unsigned long long>(refreshes_), code);
  // The error flag is read before fclose, because the stream cannot be queried after it is closed.
  const bool ok = std::ferror(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok && closed;
}

}  // namespace spindrel::app
