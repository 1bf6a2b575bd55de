// The credits: eight centred lines in the adapter's 8 x 16 character set,
// cut out of coloured bands that wipe in line by line, a wandering lettering
// colour, and the bands wiped away again from the bottom up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace spindrel {

struct CreditLine {
  std::int16_t y;         // top row of the line's cells and of its band
  std::string_view text;  // drawn centred in colour 255
  std::uint8_t bandBase;  // first entry of the band's ramp: 1 red, 33 green, 65 blue
};

inline constexpr std::array<CreditLine, 8> kCreditLines{{
    {20, "The Corvane Quo Demo", 65},
    {40, "By Corvane", 33},
    {60, "\"Quo-Quo-Quobin' Along\"", 1},
    {80, "Vendroszek", 65},
    {100, "(Gloomy Elk)", 1},
    {120, "Blame my parents", 33},
    {140, "for my middle name.", 65},
    {160, "Yes, it's really \"Quo\"!", 1},
}};

// The lettering's colour; the walk changes it in the display's colour table only.
inline constexpr std::uint8_t kLetterColour = 255;
// A wipe moves a window of 11 x 16 points from column 0 to 310 or back.
inline constexpr std::int16_t kWindowWidth = 11;
inline constexpr std::int16_t kWindowHeight = 16;
inline constexpr std::int16_t kLastWindowX = 310;
inline constexpr int kWalkSteps = 500;

void CreditsScene();

// One step of a shading wipe over columns x..x+10, rows y..y+15: background
// (0) starts at base, and every point but the lettering goes up by 2.
void ShadeWindow(std::int16_t x, std::int16_t y, std::uint8_t base);
// One step of a clearing wipe over the same window: all but the lettering
// becomes 0.
void ClearWindow(std::int16_t x, std::int16_t y);
// A wipe over the band at row y, the window moving right (x = 0..310) or left
// (x = 310..0); shading when shade is set, clearing otherwise.
void WipeRight(std::int16_t y, std::uint8_t base, bool shade);
void WipeLeft(std::int16_t y, std::uint8_t base, bool shade);
// Wanders the lettering colour (DAC entry 255) for up to 500 display frames,
// stopping after the step at which a key is seen waiting.
void ColourWalk();

}  // namespace spindrel
