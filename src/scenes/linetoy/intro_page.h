// The text page shown before the line toy: what the toy is, its keys, and a
// line of input that Enter ends.
#pragma once

#include <array>
#include <string_view>

namespace spindrel {

// The page, one text per line from the top of the cleared text screen.
inline constexpr std::array<std::string_view, 12> kIntroPage = {
    "This is the final part of my \"Spindrel\".  It's a bit more",
    "interactive than the other parts.  Still no music though...",
    "",
    "I call the next part \"Wirlings\" because it is basically two",
    "(x,y) coordinates bouncing around, with a color-incremented line",
    "connecting them.",
    "",
    "Escape, Alt-X, Alt-Q, Ctrl-X, and Ctrl-Q quit.",
    "F1 - F10 =--> changes the palette.",
    "Any other key clears the screen and restarts the wirling.",
    "",
    "Press enter to continue...",
};

// Sets the start-up text mode, writes the page and reads one line of input
// (keys already waiting count as typed); returns once Enter ends the line.
void LineToyIntro();

}  // namespace spindrel
