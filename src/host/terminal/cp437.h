// The adapter's character set (code page 437, as the 8 x 16 font draws it)
// in Unicode, so that a terminal shows text-mode screens with its own font,
// and UTF-8 for writing it.
#pragma once

#include <cstdint>
#include <string>

namespace spindrel::terminal {

// The character the adapter draws for `code`. 0, 32 and 255 (blanks on the
// adapter) are spaces; 1..31 and 127 are the adapter's symbols.
char32_t Cp437ToUnicode(std::uint8_t code);

// Appends `c` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace spindrel::terminal
