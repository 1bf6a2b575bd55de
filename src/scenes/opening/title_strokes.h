// The title's lettering: three stroke tables, one chain of points per line
// (each pair of neighbouring points is one stroke; a lifted pen starts a new
// chain). The long chain of the title runs over several lines, one letter to a
// line.
#pragma once

#include "scenes/opening/strokes.h"

namespace spindrel {

// clang-format off

// "Spindrel" in one stroke of the pen, radius 4, on the colour-30
// background: it starts with the dot over the i, runs back over the top
// into the S, and ends with a swash back under the word. Every disc stays
// inside x 26..273, y 18..134 and clear of the three fields.
inline constexpr auto TitleWord = Join(
    Chain({{118, 47}, {114, 43}, {110, 47},  // the dot of the i
           {98, 44}, {84, 38}, {72, 30},  // a swash back to the S
           {64, 24}, {54, 22}, {43, 23}, {34, 28}, {30, 36}, {32, 44}, {39, 50}, {50, 56}, {60, 62}, {66, 70}, {68, 80}, {65, 90}, {58, 97}, {48, 101}, {37, 99}, {31, 92},  // S
           {38, 101}, {58, 104}, {72, 98},  // under the S to the p
           {78, 62}, {79, 120}, {79, 90}, {81, 72}, {88, 63}, {97, 63}, {103, 72}, {103, 88}, {97, 98}, {87, 100}, {81, 95},  // p
           {108, 99}, {116, 62}, {116, 96}, {120, 100},  // i
           {127, 66}, {128, 100}, {128, 76}, {134, 65}, {142, 62}, {148, 68}, {149, 100}, {155, 100},  // n
           {178, 66}, {168, 62}, {160, 66}, {157, 80}, {160, 95}, {168, 100}, {177, 95}, {180, 80}, {180, 30}, {180, 100}, {186, 100},  // d
           {191, 64}, {191, 100}, {191, 76}, {197, 65}, {205, 62}, {209, 66},  // r
           {213, 82}, {235, 82}, {234, 72}, {227, 63}, {218, 63}, {212, 70}, {210, 82}, {212, 94}, {219, 100}, {229, 100}, {236, 94},  // e
           {242, 86}, {247, 60}, {249, 30}, {244, 36}, {244, 90}, {248, 100}, {256, 99},  // l
           {264, 110}, {269, 120}, {260, 128}, {230, 130}, {180, 129}, {130, 127}, {118, 125}}));  // the swash under the word

// "DEMO", radius 4, over the lower-left field; the D reaches up into
// the upper-left strip.
inline constexpr auto TitleLowerLeft = Join(
    Chain({{20, 134}, {19, 150}, {18, 166}, {17, 182}, {15, 188}, {11, 191}, {10, 186}, {15, 184}, {23, 190}, {32, 192}, {40, 188}, {45, 180}, {47, 168},  // D, the stem with a loop at its foot, then the bowl
           {46, 154}, {41, 141}, {33, 133}, {24, 130}, {15, 131}, {10, 136}, {11, 141}, {17, 141}}),  // and back over the top
    Chain({{72, 152}, {70, 150}, {56, 150}, {56, 160}, {56, 170}, {69, 170}, {56, 170}, {56, 192}, {72, 192}, {74, 189}}),  // E
    Chain({{80, 192}, {80, 171}, {81, 150}, {85, 157}, {90, 165}, {95, 172}, {96, 174}, {97, 172}, {102, 165}, {107, 157}, {111, 150}, {112, 192}}),  // M
    Chain({{136, 150}, {127, 153}, {122, 164}, {123, 180}, {128, 190}, {138, 191}, {145, 183}, {147, 164}, {141, 152}}));  // O

// "in" over "VGA" with a line under it, radius 3, over the lower-right
// field.
inline constexpr auto TitleLowerRight = Join(
    Chain({{228, 149}, {228, 162}}),  // i
    Chain({{228, 140}, {228, 140}}),  // i, dot
    Chain({{236, 149}, {236, 162}}),  // n, stem
    Chain({{236, 153}, {241, 149}, {246, 151}, {247, 162}}),  // n, arch
    Chain({{197, 169}, {200, 174}, {203, 179}, {206, 184}, {209, 179}, {212, 174}, {215, 169}}),  // V
    Chain({{245, 172}, {240, 169}, {231, 169}, {225, 173}, {224, 180}, {229, 184}, {241, 184}}),  // G
    Chain({{238, 178}, {246, 178}, {246, 182}, {243, 184}}),  // G, spur
    Chain({{266, 169}, {256, 184}}),  // A, left leg
    Chain({{266, 169}, {271, 176}, {276, 184}, {275, 179}, {259, 179}}),  // A, right leg and bar
    Chain({{195, 191}, {205, 192}, {220, 192}, {235, 192}, {250, 192}, {262, 192}, {272, 191}, {277, 190}, {280, 188}, {280, 186}}));  // the line under VGA

// clang-format on

}  // namespace spindrel
