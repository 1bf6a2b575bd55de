// The number cards: the words ONE and THREE walked with the glow brush in
// whatever mode GlowMode holds, so the same strokes draw a word and take it
// away again.
#include "scenes/opening/strokes.h"
#include "scenes/opening/title_scene.h"
#include "scenes/shared/glow_brush.h"

namespace spindrel {

namespace {

// clang-format off
constexpr auto kWordOne = Join(
    Chain({{86, 58}, {69, 64}, {61, 74}, {57, 88}, {58, 102}, {66, 111}, {79, 121}, {92, 123}, {108, 116}, {115, 106}, {117, 86}, {116, 70}, {102, 59}, {91, 56}, {86, 57}}),  // O
    Chain({{142, 120}, {141, 57}, {190, 117}, {189, 55}}),  // N
    Chain({{251, 54}, {208, 53}, {210, 84}, {250, 84}, {211, 83}, {211, 115}, {253, 118}}));  // E

constexpr auto kWordThree = Join(
    Chain({{7, 51}, {57, 51}, {29, 50}, {29, 102}}),  // T
    Chain({{78, 51}, {78, 51}, {77, 104}, {78, 76}, {105, 76}, {108, 50}, {109, 103}}),  // H
    Chain({{135, 100}, {133, 49}, {158, 48}, {167, 60}, {162, 76}, {134, 77}, {147, 77}, {168, 98}}),  // R
    Chain({{190, 49}, {224, 49}, {190, 48}, {190, 70}, {223, 69}, {191, 68}, {191, 102}, {221, 98}}),  // E
    Chain({{249, 48}, {282, 48}, {250, 48}, {252, 68}, {285, 71}, {252, 68}, {253, 102}, {280, 102}}));  // E
// clang-format on

static_assert(kWordOne.size() == 23);
static_assert(kWordThree.size() == 30);

}  // namespace

void StrokeWordOne() { GlowStrokeList(kWordOne); }
void StrokeWordThree() { GlowStrokeList(kWordThree); }

}  // namespace spindrel
