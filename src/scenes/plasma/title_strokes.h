// The plasma title as hand-drawn capitals: PLASMA across the upper half of the
// screen, ART below it. Each stroke is walked point by point and every walk
// point is the top-left corner of a 9 x 9 block cut out of the plasma.
#pragma once

#include "core/stroke.h"

namespace spindrel::plasma {

using spindrel::Chain;
using spindrel::Join;
using spindrel::Point;
using spindrel::StepToward;
using spindrel::Stroke;
using spindrel::StrokeList;

// clang-format off
inline constexpr auto kTitleStrokes = Join(
    // PLASMA
    Chain({{12, 98}, {10, 62}, {9, 27}, {26, 27}, {36, 31}, {40, 40}, {38, 50}, {30, 57}, {16, 59}, {9, 58}}),
    Chain({{58, 27}, {57, 70}, {58, 98}, {82, 97}}),
    Chain({{99, 98}, {103, 80}, {107, 62}, {111, 44}, {115, 30}, {118, 27}, {121, 30}, {125, 44}, {129, 62}, {133, 80}, {136, 98}}),
    Chain({{105, 68}, {131, 68}}),
    Chain({{184, 33}, {176, 27}, {163, 27}, {155, 32}, {153, 42}, {159, 52}, {172, 60}, {182, 68}, {184, 80}, {179, 92}, {166, 98}, {155, 96}}),
    Chain({{201, 98}, {202, 62}, {203, 27}, {213, 48}, {224, 70}, {234, 48}, {244, 27}, {245, 62}, {246, 98}}),
    Chain({{265, 98}, {269, 80}, {273, 62}, {277, 44}, {281, 30}, {284, 27}, {287, 30}, {291, 44}, {295, 62}, {298, 80}, {301, 98}}),
    Chain({{271, 68}, {296, 68}}),
    // ART
    Chain({{85, 185}, {89, 166}, {94, 146}, {99, 127}, {103, 117}, {106, 115}, {109, 117}, {113, 127}, {118, 146}, {122, 166}, {126, 185}, {122, 166}, {120, 156}, {92, 156}}),
    Chain({{146, 185}, {145, 150}, {145, 115}, {167, 115}, {180, 122}, {182, 133}, {175, 144}, {150, 147}, {166, 165}, {182, 185}}),
    Chain({{199, 121}, {201, 116}, {217, 115}, {235, 116}, {217, 116}, {216, 135}, {216, 160}, {218, 185}}));
// clang-format on

}  // namespace spindrel::plasma
