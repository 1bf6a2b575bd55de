// PSF1 and PSF2 console fonts, already decompressed: no files and no zlib
// here, so that a font built into the program decodes as a file does.
#include <cstring>

#include "app/files/console_font.h"

namespace spindrel::app {

namespace {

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
  if (glyphs < 256 || headerSize > data.size() || data.size() - headerSize < 256u * 16u) {
    error = "the font holds fewer than 256 glyphs";
    return false;
  }
  std::memcpy(font.data(), data.data() + headerSize, font.size());
  return true;
}

}  // namespace spindrel::app
