/*
 * Loads the 8x16 character set from a PSF console font. LoadSystemFont uses a named file, or else
 * tries each path of DefaultFontPaths in turn. LoadConsoleFont reads the whole file through zlib
 * into memory, and DecodePsf checks the header and copies the first 256 glyphs of 16 bytes each
 * into the 4096-byte table. Failures come back as text in `error`, and LoadConsoleFont puts the
 * path in front of it.
 */
#include "app/console_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace spindrel::app {

std::vector<std::string> DefaultFontPaths() {
  return {"/usr/share/consolefonts/default8x16.psf.gz", "/usr/share/consolefonts/default8x16.psfu.gz",
          "/usr/share/consolefonts/default8x16.psf", "/usr/share/kbd/consolefonts/default8x16.psfu.gz",
          "/usr/share/kbd/consolefonts/default8x16.psf.gz"};
}

namespace {

// Reads a little-endian 32-bit value. The top byte is widened to unsigned before its shift, so a
// byte of 0x80 or more cannot shift into the sign of an int. The caller must make sure four bytes
// exist at `at`.
std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

}  // namespace

bool DecodePsf(const std::vector<std::uint8_t>& data, Font8x16& font, std::string& error) {
  std::size_t headerSize = 0;
  std::uint32_t glyphs = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 8;
  std::uint32_t bytesPerGlyph = 0;
  // PSF1 has a four-byte header: bit 0 of its mode byte selects 512 glyphs over 256, its last byte
  // gives the height, and the width stays 8. PSF2 keeps its sizes in 32-bit fields.
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    headerSize = 4;
    glyphs = (data[2] & 0x01) ? 512 : 256;
    height = data[3];
    bytesPerGlyph = height;
  } else if (data.size() >= 32 && Le32(data, 0) == 0x864AB572u) {
    headerSize = Le32(data, 8);
    glyphs = Le32(data, 16);
    bytesPerGlyph = Le32(data, 20);
    height = Le32(data, 24);
    width = Le32(data, 28);
  } else {
    error = "not a PSF console font";
    return false;
  }
  if (width != 8 || height != 16 || bytesPerGlyph != 16) {
    error = "the font is " + std::to_string(width) + "x" + std::to_string(height) + ", an 8x16 font is needed";
    return false;
  }
  // headerSize is tested first so that the subtraction cannot wrap. For example, a PSF2 file of
  // 4000 bytes with a 32-byte header fails, because 256 glyphs need 4096 bytes.
  if (glyphs < 256 || headerSize > data.size() || data.size() - headerSize < 256u * 16u) {
    error = "the font holds fewer than 256 glyphs";
    return false;
  }
  std::memcpy(font.data(), data.data() + headerSize, font.size());
  return true;
}

bool LoadConsoleFont(const std::string& path, Font8x16& font, std::string& error) {
  gzFile f = gzopen(path.c_str(), "rb");  // reads plain files as they are
  if (f == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::uint8_t> data;
  std::uint8_t buf[8192];
  for (;;) {
    const int n = gzread(f, buf, sizeof buf);
    if (n < 0) {
      gzclose(f);
      error = path + ": cannot read (damaged file?)";
      return false;
    }
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
    // The size is checked after each chunk, so at most 4 MiB plus one buffer is held before a file
    // is refused.
    if (data.size() > (1u << 22)) {
      gzclose(f);
      error = path + ": too large for a console font";
      return false;
    }
  }
  gzclose(f);
  if (!DecodePsf(data, font, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool LoadSystemFont(const std::string& path, Font8x16& font, std::string& error) {
  if (!path.empty()) return LoadConsoleFont(path, font, error);
  for (const std::string& p : DefaultFontPaths()) {
    std::string why;
    // The reason each default path failed is dropped; only the fixed message below reports that
    // none of them gave a font.
    if (LoadConsoleFont(p, font, why)) return true;
  }
  error = "no 8x16 console font found (looked for /usr/share/consolefonts/default8x16.psf.gz); "
          "install Debian's console-data package (apt-get install console-data) or name a font with --font";
  return false;
}

}  // namespace spindrel::app
