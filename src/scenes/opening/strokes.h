// Hand lettering: strokes walked point by point with a disc brush. The tint
// brush recolours the signature's backdrop; the glow brush is shared with the
// orbit scene (scenes/shared/glow_brush.h).
#pragma once

#include <cstdint>

#include "core/stroke.h"

namespace spindrel {

// The signature scene's colour offset for the tint brush.
extern std::int16_t TintOffset;

// Puts the opening scenes' state back to its start values.
void ResetOpeningGlobals();

void TintSpan(std::int16_t xs, std::int16_t xe, std::int16_t row);
void TintDisc(std::int16_t x, std::int16_t y, std::int16_t r);
void TintStroke(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// A scene draws a list by walking every stroke in table order.
void TintStrokeList(StrokeList strokes);

}  // namespace spindrel
