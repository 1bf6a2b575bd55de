/*
 * Builds PNG files in memory and then writes them to disk. Each image is the eight-byte signature,
 * then IHDR, an optional pHYs, PLTE for indexed images, one IDAT of zlib-compressed scanlines, and
 * an empty IEND. Chunk frames every chunk with its length and CRC, and CompressedData closes every
 * image. WritePng encodes the whole image first and writes it to the file in a single call.
 */
#include "app/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace spindrel::app {
namespace {

// Big-endian, the byte order PNG uses for every integer.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and data but not the length, so it starts counting after the length is
  // written.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<std::uint32_t>(crc));
}

void CompressedData(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& raw) {
  // compressBound is the worst-case size, so compress2 always has room at level 6; it then sets
  // `size` to the bytes it produced, and the buffer is trimmed to that.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(size);
  compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
  packed.resize(size);
  Chunk(out, "IDAT", packed);
  // IEND comes right after the image data, so callers append nothing further.
  Chunk(out, "IEND", {});
}

}  // namespace

std::vector<std::uint8_t> EncodePngRgb(int width, int height, const std::uint32_t* pixels) {
  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  Put32(ihdr, static_cast<std::uint32_t>(width));
  Put32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit, RGB, deflate, filter 0, no interlace
  Chunk(out, "IHDR", ihdr);
  std::vector<std::uint8_t> raw;
  // Each row is one filter byte plus three bytes per pixel, so a 320-pixel row takes 961 bytes.
  raw.reserve(static_cast<std::size_t>(height) * (3 * static_cast<std::size_t>(width) + 1));
  for (int y = 0; y < height; ++y) {
    // Filter type 0: the row is stored as it is.
    raw.push_back(0);
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      // Bits 16..23 are red, 8..15 green and 0..7 blue; the top byte is dropped.
      raw.push_back(static_cast<std::uint8_t>(row[x] >> 16));
      raw.push_back(static_cast<std::uint8_t>(row[x] >> 8));
      raw.push_back(static_cast<std::uint8_t>(row[x]));
    }
  }
  CompressedData(out, raw);
  return out;
}

std::vector<std::uint8_t> EncodePng(const IndexedImage& image) {
  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  Put32(ihdr, static_cast<std::uint32_t>(image.width));
  Put32(ihdr, static_cast<std::uint32_t>(image.height));
  ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // 8-bit, palette, deflate, filter 0, no interlace
  Chunk(out, "IHDR", ihdr);
  // The chunk is written only when both values are nonzero.
  if (image.physX != 0 && image.physY != 0) {
    std::vector<std::uint8_t> phys;
    Put32(phys, image.physX);
    Put32(phys, image.physY);
    phys.push_back(0);  // unit unknown: an aspect ratio only
    Chunk(out, "pHYs", phys);
  }
  Chunk(out, "PLTE", image.palette);
  std::vector<std::uint8_t> raw;
  // Each row is one filter byte plus one palette index per pixel.
  raw.reserve(static_cast<std::size_t>(image.height) * (image.width + 1));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
    raw.insert(raw.end(), row, row + image.width);
  }
  CompressedData(out, raw);
  return out;
}

bool WritePng(const std::string& path, const IndexedImage& image, std::string& error) {
  const std::vector<std::uint8_t> bytes = EncodePng(image);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // errno is saved at once, because fclose may change it; a write failure is reported in
  // preference to a close failure.
  const int writeErr = errno;
  if (std::fclose(f) != 0 || !ok) {
    error = std::strerror(ok ? errno : writeErr);
    return false;
  }
  return true;
}

}  // namespace spindrel::app
