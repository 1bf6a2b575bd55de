// The colours a terminal is given: 24-bit colour where it has it, or the
// nearest of xterm's 256-colour palette (its 6 x 6 x 6 cube and 24 greys,
// never the 16 colours a user's theme redefines), or the nearest of the 16
// standard colours. What the terminal has is guessed from the environment
// (COLORTERM, TERM) and may be raised by the terminal's answer to a query.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spindrel::terminal {

enum class ColourMode { k16, k256, kTrue };

// A colour as the terminal is told it: 0xRRGGBB in kTrue, an index of the
// terminal's palette otherwise.
using TermColour = std::uint32_t;
inline constexpr TermColour kNoColour = 0xFFFFFFFFu;

// The terminal colour nearest to 8-bit red, green and blue.
TermColour ToTermColour(std::uint32_t r, std::uint32_t g, std::uint32_t b, ColourMode mode);

// The red, green and blue (0xRRGGBB) a terminal colour stands for: itself in
// kTrue, xterm's palette in k256, the adapter's 16 text colours in k16.
std::uint32_t TermColourRgb(TermColour c, ColourMode mode);

// Appends the SGR parameters that set `c` as the foreground or the
// background (e.g. "38;2;1;2;3", "48;5;196", "91").
void AppendSgrColour(std::string& out, TermColour c, ColourMode mode, bool background);

// What the environment says the terminal has: COLORTERM=truecolor or 24bit,
// a TERM of a 24-bit terminal (xterm-direct, xterm-kitty...), a TERM with
// 256color in it; 16 colours otherwise. Either may be null.
ColourMode ColoursFromEnvironment(const char* colorterm, const char* term);

// The name --colors takes for each mode: "truecolor", "256", "16".
const char* ColourModeName(ColourMode mode);
bool ColourModeFromName(std::string_view name, ColourMode& mode);

}  // namespace spindrel::terminal
