// The adapter's 8 x 16 character set, read from the system's console font
// (PSF1 or PSF2, gzip-compressed or plain), e.g. Debian's console-data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace spindrel::app {

using Font8x16 = std::array<std::uint8_t, 4096>;

// Where the font is looked for when no file is named.
std::vector<std::string> DefaultFontPaths();

// Decodes PSF data (already decompressed) with 8-pixel-wide, 16-row glyphs;
// the first 256 glyphs fill the table. False with a reason otherwise.
bool DecodePsf(const std::vector<std::uint8_t>& data, Font8x16& font, std::string& error);
// Reads a font file, gzip or plain.
bool LoadConsoleFont(const std::string& path, Font8x16& font, std::string& error);
// Tries the named file, or else the default places; the error names the
// package that provides the font.
bool LoadSystemFont(const std::string& path, Font8x16& font, std::string& error);

}  // namespace spindrel::app
