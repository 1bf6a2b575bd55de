/*
 * Maps 8-bit RGB to what a terminal of each ColourMode can show and back, and writes the SGR
 * parameters that set such a colour. ToTermColour picks the nearest entry by a weighted squared
 * distance, TermColourRgb turns an entry back into RGB from the same tables, and AppendSgrColour
 * spells numbers out from a table of decimal strings built at compile time. ColoursFromEnvironment
 * and the name functions choose the mode; nothing here keeps state.
 */
#include "host/terminal/colours.h"

#include <array>
#include <cstring>

namespace spindrel::terminal {
namespace {

// The six levels each axis of the 256-colour cube takes; an index 0..5 into this is one cube
// coordinate.
constexpr std::array<std::uint8_t, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

// The 16 colours in the terminal's order (black, red, green, yellow, blue,
// magenta, cyan, white, then the bright ones), as the adapter's text colours.
constexpr std::array<std::uint32_t, 16> kSixteen{0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                                 0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                                 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

// Rounds to the nearest cube level: 48 and 115 lie midway between 0, 95 and 135, and past that the
// levels are 40 apart, so 155 gives (155-35)/40 = 3 (175) while 154 gives 2 (135).
int CubeIndex(std::uint32_t v) {
  if (v < 48) return 0;
  if (v < 115) return 1;
  return static_cast<int>((v - 35) / 40);
}

std::uint32_t Distance(std::uint32_t rgb, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  const int dr = static_cast<int>(rgb >> 16) - static_cast<int>(r);
  const int dg = static_cast<int>((rgb >> 8) & 0xFF) - static_cast<int>(g);
  const int db = static_cast<int>(rgb & 0xFF) - static_cast<int>(b);
  // Weighted as the eye sees brightness: green most, blue least.
  return static_cast<std::uint32_t>(3 * dr * dr + 4 * dg * dg + 2 * db * db);
}

std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r << 16 | g << 8 | b; }

// 0..255 in decimal, ready to append: a picture's colours are most of what
// the terminal is sent.
struct Decimal {
  std::array<char, 3> digits{};
  std::uint8_t length = 0;
};
// Each entry holds its digits without leading zeros: 7 is "7" with length 1, 42 is "42", 205 is
// "205".
constexpr std::array<Decimal, 256> BuildDecimals() {
  std::array<Decimal, 256> table{};
  for (int n = 0; n < 256; ++n) {
    Decimal& d = table[static_cast<std::size_t>(n)];
    if (n >= 100) d.digits[d.length++] = static_cast<char>('0' + n / 100);
    if (n >= 10) d.digits[d.length++] = static_cast<char>('0' + n / 10 % 10);
    d.digits[d.length++] = static_cast<char>('0' + n % 10);
  }
  return table;
}
constexpr std::array<Decimal, 256> kDecimals = BuildDecimals();

// Only the low 8 bits index the table, so n is taken as 0..255.
void AppendNumber(std::string& out, std::uint32_t n) {
  const Decimal& d = kDecimals[n & 0xFF];
  out.append(d.digits.data(), d.length);
}

bool Contains(const char* s, const char* part) { return s != nullptr && std::strstr(s, part) != nullptr; }

}  // namespace

TermColour ToTermColour(std::uint32_t r, std::uint32_t g, std::uint32_t b, ColourMode mode) {
  switch (mode) {
    case ColourMode::kTrue: return Rgb(r, g, b);
    case ColourMode::k256: {
      const int ri = CubeIndex(r), gi = CubeIndex(g), bi = CubeIndex(b);
      const std::uint32_t cube = Rgb(kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]);
      const std::uint32_t average = (r + g + b) / 3;
      // The nearest of the 24 greys 8, 18 ... 238: an average of 104 gives (104-3)/10 = 10, level
      // 108, which is nearer than 98; averages above 238 or below 8 go to the end greys.
      const std::uint32_t greyIndex = average > 238 ? 23 : average < 8 ? 0 : (average - 3) / 10;
      const std::uint32_t level = 8 + 10 * greyIndex;
      // The grey is chosen only when strictly nearer than the cube colour, so a tie keeps the cube
      // entry.
      if (Distance(Rgb(level, level, level), r, g, b) < Distance(cube, r, g, b)) return 232 + greyIndex;
      // Cube entries start at 16, with red in steps of 36 and green in steps of 6: pure red
      // (5,0,0) is 16 + 180 = 196.
      return static_cast<TermColour>(16 + 36 * ri + 6 * gi + bi);
    }
    case ColourMode::k16: {
      TermColour best = 0;
      // The strict comparison below keeps the lower index when two colours are equally near.
      std::uint32_t bestDistance = ~0u;
      for (std::uint32_t i = 0; i < kSixteen.size(); ++i) {
        const std::uint32_t d = Distance(kSixteen[i], r, g, b);
        if (d < bestDistance) {
          bestDistance = d;
          best = i;
        }
      }
      return best;
    }
  }
  return 0;
}

std::uint32_t TermColourRgb(TermColour c, ColourMode mode) {
  switch (mode) {
    case ColourMode::kTrue: return c;
    case ColourMode::k256:
      // Indices below 16 are read as the adapter's text colours, though ToTermColour never picks
      // them in this mode.
      if (c < 16) return kSixteen[c];
      if (c >= 232) {
        const std::uint32_t level = 8 + 10 * (c - 232);
        return Rgb(level, level, level);
      }
      // Undoes the cube index: 196 - 16 = 180 gives 180/36 = 5, (180/6)%6 = 0 and 180%6 = 0, that
      // is 0xFF0000.
      c -= 16;
      return Rgb(kCubeLevels[c / 36], kCubeLevels[(c / 6) % 6], kCubeLevels[c % 6]);
    case ColourMode::k16: return kSixteen[c & 15];
  }
  return 0;
}

void AppendSgrColour(std::string& out, TermColour c, ColourMode mode, bool background) {
  switch (mode) {
    case ColourMode::kTrue:
      out.append(background ? "48;2;" : "38;2;", 5);
      AppendNumber(out, (c >> 16) & 0xFF);
      out += ';';
      AppendNumber(out, (c >> 8) & 0xFF);
      out += ';';
      AppendNumber(out, c & 0xFF);
      break;
    case ColourMode::k256:
      out.append(background ? "48;5;" : "38;5;", 5);
      AppendNumber(out, c);
      break;
    case ColourMode::k16:
      // Colours 0..7 use 30-37 or 40-47 and 8..15 the bright 90-97 or 100-107, so bright red (9)
      // as a foreground is 91.
      if (c < 8) {
        AppendNumber(out, (background ? 40 : 30) + c);
      } else {
        AppendNumber(out, (background ? 100 : 90) + c - 8);
      }
      break;
  }
}

ColourMode ColoursFromEnvironment(const char* colorterm, const char* term) {
  // COLORTERM must match exactly; TERM is only searched for substrings, and a null TERM matches
  // none of them.
  if (colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourMode::kTrue;
  }
  for (const char* direct : {"-direct", "truecolor", "24bit", "kitty", "alacritty", "foot", "wezterm", "ghostty"}) {
    if (Contains(term, direct)) return ColourMode::kTrue;
  }
  if (Contains(term, "256col")) return ColourMode::k256;
  return ColourMode::k16;
}

const char* ColourModeName(ColourMode mode) {
  switch (mode) {
    case ColourMode::kTrue: return "truecolor";
    case ColourMode::k256: return "256";
    case ColourMode::k16: return "16";
  }
  return "16";
}

// On no match `mode` is left unchanged and false is returned; the accepted names are exactly those
// ColourModeName gives.
bool ColourModeFromName(std::string_view name, ColourMode& mode) {
  for (ColourMode m : {ColourMode::kTrue, ColourMode::k256, ColourMode::k16}) {
    if (name == ColourModeName(m)) {
      mode = m;
      return true;
    }
  }
  return false;
}

}  // namespace spindrel::terminal
