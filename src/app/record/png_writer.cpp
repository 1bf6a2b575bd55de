/*
 * Encodes pictures as PNG bytes in memory with libpng and writes them to files. Each public
 * encoder builds its palette or RGB bytes and a table of row pointers, then creates libpng's write
 * and info structs. It hands these to Encode or EncodeRgb, which set libpng's error jump and
 * stream every output chunk through AppendBytes into a vector. Any libpng error, including running
 * out of memory while appending, jumps back and becomes an empty result, so callers treat an empty
 * vector as failure.
 */
#include "app/record/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace spindrel::app {
namespace {

// libpng's write callback appends each chunk to the vector passed as the io pointer. A failed
// allocation is turned into png_error rather than left to unwind as a C++ exception through
// libpng's C frames, and that call jumps back to the encoder's setjmp.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

// Output goes to memory, so there is nothing to flush.
void NoFlush(png_structp /*png*/) {}

// Everything libpng may jump out of on an error, with no object in scope
// whose destructor the jump would skip; false on an error.
bool Encode(png_structp png, png_infop info, const picture::IndexedImage& image, const png_color* palette, int colours,
            png_bytepp rows, std::vector<std::uint8_t>* out) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colours);
  // Unit unknown: an aspect ratio only.
  if (image.physX != 0 && image.physY != 0) png_set_pHYs(png, info, image.physX, image.physY, PNG_RESOLUTION_UNKNOWN);
  // Indexed pictures: no row filter, as filters help only continuous tones.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

// The same for 24-bit pictures, with their row filters left to libpng.
bool EncodeRgb(png_structp png, png_infop info, int width, int height, png_bytepp rows,
               std::vector<std::uint8_t>* out) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePngRgb(int width, int height, const std::uint32_t* pixels) {
  std::vector<std::uint8_t> out;
  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> rgb(w * static_cast<std::size_t>(height) * 3);
  for (std::size_t i = 0; i < w * static_cast<std::size_t>(height); ++i) {
    // 0xFFRRGGBB is split into three bytes and the top byte is dropped: 0xFF336699 becomes 0x33,
    // 0x66, 0x99.
    rgb[3 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  // Each row pointer starts width * 3 bytes after the one before, since the RGB rows are packed
  // with no padding.
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = rgb.data() + y * w * 3;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const bool ok = info != nullptr && EncodeRgb(png, info, width, height, rows.data(), &out);
  png_destroy_write_struct(&png, &info);
  // A failed encode may already have appended part of a file; clearing it makes an empty vector
  // the only failure signal.
  if (!ok) out.clear();
  return out;
}

std::vector<std::uint8_t> EncodePng(const picture::IndexedImage& image) {
  std::vector<std::uint8_t> out;
  // The palette holds RGB triples, so 768 bytes give 256 colours; trailing bytes that do not fill
  // a triple are ignored.
  const int colours = static_cast<int>(image.palette.size() / 3);
  std::vector<png_color> palette(static_cast<std::size_t>(colours));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2]};
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    // libpng only reads the rows it is given to write.
    rows[y] = const_cast<png_bytep>(image.pixels.data() + y * static_cast<std::size_t>(image.width));
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const bool ok = info != nullptr && Encode(png, info, image, palette.data(), colours, rows.data(), &out);
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return out;
}

// Encodes before opening the file, so a picture that cannot be encoded creates no file.
bool WritePng(const std::string& path, const picture::IndexedImage& image, std::string& error) {
  const std::vector<std::uint8_t> bytes = EncodePng(image);
  if (bytes.empty()) {
    error = "the picture could not be encoded";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int writeErr = errno;
  if (std::fclose(f) != 0 || !ok) {
    error = std::strerror(ok ? errno : writeErr);
    return false;
  }
  return true;
}

}  // namespace spindrel::app
