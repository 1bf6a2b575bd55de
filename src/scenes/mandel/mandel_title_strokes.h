// The Mandelbrot title: THE, a large MANDEL across the middle and BROT under
// its right half, as walk points of the shaded-block brush (each block's
// top-left corner; the blocks reach 7 columns right and 6 rows down).
// One chain of strokes per line.
#pragma once

#include "core/stroke.h"

namespace spindrel::mandel {

// clang-format off
// THE, in the top-left corner: x 0..110, y 0..49.
inline constexpr auto TitleThe = Join(
    Chain({{0, 0}, {28, 0}, {14, 0}, {14, 49}}),  // T
    Chain({{40, 0}, {40, 49}, {40, 24}, {68, 24}, {68, 0}, {68, 49}}),  // H
    Chain({{110, 0}, {82, 0}, {82, 24}, {104, 24}, {82, 24}, {82, 49}, {110, 49}}));  // E

// MANDEL with a tall M, across the middle: x 21..276, y 70..180.
inline constexpr auto TitleMandel = Join(
    Chain({{21, 180}, {21, 152}, {21, 125}, {21, 98}, {21, 70}, {24, 76}, {26, 83}, {29, 89}, {32, 95}, {34, 102}, {37, 108}, {39, 115}, {42, 121}, {45, 127}, {47, 134}, {50, 140}, {53, 134}, {55, 127}, {58, 121}, {61, 115}, {63, 108}, {66, 102}, {68, 95}, {71, 89}, {74, 83}, {76, 76}, {79, 70}, {79, 98}, {79, 125}, {79, 152}, {79, 180}}),  // M
    Chain({{94, 118}, {97, 102}, {100, 86}, {103, 70}, {113, 70}, {116, 86}, {119, 102}, {122, 118}, {119, 104}, {97, 104}}),  // A
    Chain({{138, 118}, {138, 94}, {138, 70}, {144, 82}, {149, 94}, {154, 106}, {160, 118}, {160, 94}, {160, 70}}),  // N
    Chain({{178, 118}, {178, 102}, {178, 86}, {178, 70}, {190, 70}, {196, 72}, {200, 76}, {201, 83}, {201, 105}, {200, 112}, {196, 116}, {190, 118}, {178, 118}}),  // D
    Chain({{239, 70}, {229, 70}, {219, 70}, {219, 82}, {219, 94}, {235, 94}, {219, 94}, {219, 106}, {219, 118}, {226, 118}, {232, 118}, {239, 118}}),  // E
    Chain({{257, 70}, {257, 82}, {257, 94}, {257, 106}, {257, 118}, {263, 118}, {270, 118}, {276, 118}, {276, 112}}));  // L

// BROT under the right half (O and T share one bar): x 167..278, y 127..175.
inline constexpr auto TitleBrot = Join(
    Chain({{167, 175}, {167, 150}, {167, 127}, {178, 127}, {182, 131}, {182, 146}, {178, 150}, {167, 150}, {180, 150}, {185, 155}, {185, 170}, {180, 175}, {167, 175}}),  // B
    Chain({{198, 175}, {198, 127}, {210, 127}, {215, 132}, {215, 145}, {210, 150}, {198, 150}, {216, 175}}),  // R
    Chain({{269, 175}, {269, 127}, {278, 127}, {234, 127}, {229, 132}, {229, 170}, {234, 175}, {242, 175}, {247, 170}, {247, 127}}));  // O and T
// clang-format on

// The whole title in drawing order.
inline constexpr auto TitleStrokes = Join(TitleThe, TitleMandel, TitleBrot);

}  // namespace spindrel::mandel
