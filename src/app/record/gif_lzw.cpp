#include "app/record/gif_lzw.h"

#include <array>

namespace spindrel::app {
namespace {

constexpr int kMaxBits = 12;
// The table is cleared before its last code would be handed out, as common
// decoders expect.
constexpr int kTableFull = (1 << kMaxBits) - 1;
constexpr int kHashSize = 8192;  // a power of two, twice the table

// Packs codes least significant bit first into 255-byte sub-blocks.
class CodePacker {
 public:
  explicit CodePacker(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(int code, int bits) {
    acc_ |= static_cast<std::uint32_t>(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      Byte(static_cast<std::uint8_t>(acc_));
      acc_ >>= 8;
      count_ -= 8;
    }
  }
  void End() {
    if (count_ > 0) Byte(static_cast<std::uint8_t>(acc_));
    if (blockLen_ > 0) Flush();
    out_.push_back(0);
  }

 private:
  void Byte(std::uint8_t b) {
    block_[blockLen_++] = b;
    if (blockLen_ == 255) Flush();
  }
  void Flush() {
    out_.push_back(static_cast<std::uint8_t>(blockLen_));
    out_.insert(out_.end(), block_.begin(), block_.begin() + blockLen_);
    blockLen_ = 0;
  }

  std::vector<std::uint8_t>& out_;
  std::uint32_t acc_ = 0;
  int count_ = 0;
  std::array<std::uint8_t, 255> block_{};
  int blockLen_ = 0;
};

// String table: (prefix code, next pixel) -> code, open addressing.
class CodeTable {
 public:
  void Clear() { keys_.fill(kEmpty); }
  // The code of (prefix, pixel), or -1; `slot` is where it would go.
  int Find(std::uint32_t key, int& slot) const {
    int i = static_cast<int>((key * 2654435761u) >> (32 - 13)) & (kHashSize - 1);
    while (keys_[i] != kEmpty) {
      if (keys_[i] == key) {
        slot = i;
        return codes_[i];
      }
      i = (i + 1) & (kHashSize - 1);
    }
    slot = i;
    return -1;
  }
  void Insert(int slot, std::uint32_t key, int code) {
    keys_[slot] = key;
    codes_[slot] = static_cast<std::uint16_t>(code);
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  std::array<std::uint32_t, kHashSize> keys_{};
  std::array<std::uint16_t, kHashSize> codes_{};
};

}  // namespace

void LzwEncode(const std::uint8_t* pixels, std::size_t count, int minCodeSize, std::vector<std::uint8_t>& out) {
  out.push_back(static_cast<std::uint8_t>(minCodeSize));
  CodePacker packer(out);
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  int bits = minCodeSize + 1;
  int next = endCode + 1;
  static thread_local CodeTable table;
  table.Clear();
  packer.Put(clearCode, bits);
  if (count == 0) {
    packer.Put(endCode, bits);
    packer.End();
    return;
  }
  int prefix = pixels[0];
  for (std::size_t i = 1; i < count; ++i) {
    const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | pixels[i];
    int slot = 0;
    const int code = table.Find(key, slot);
    if (code >= 0) {
      prefix = code;
      continue;
    }
    packer.Put(prefix, bits);
    // The decoder adds an entry for every code after the first and widens
    // its codes once the next entry no longer fits.
    if (next == (1 << bits) && bits < kMaxBits) ++bits;
    if (next >= kTableFull) {
      packer.Put(clearCode, bits);
      table.Clear();
      bits = minCodeSize + 1;
      next = endCode + 1;
    } else {
      table.Insert(slot, key, next++);
    }
    prefix = pixels[i];
  }
  packer.Put(prefix, bits);
  if (next == (1 << bits) && bits < kMaxBits) ++bits;
  packer.Put(endCode, bits);
  packer.End();
}

}  // namespace spindrel::app
