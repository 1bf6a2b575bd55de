// Hand lettering: strokes walked point by point with a disc brush. The tint
// brush recolours the signature's backdrop; the glow brush adds or subtracts
// one through the glow ramps, wrapping at GlowTop.
#pragma once

#include <cstdint>

#include "core/stroke.h"

namespace spindrel {

inline constexpr std::int16_t GlowTop = 140;

// The signature scene's colour offset for the tint brush.
extern std::int16_t TintOffset;

void TintSpan(std::int16_t xs, std::int16_t xe, std::int16_t row);
void TintDisc(std::int16_t x, std::int16_t y, std::int16_t r);
void TintStroke(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

void GlowSpanAdd(std::int16_t xs, std::int16_t xe, std::int16_t row);
void GlowSpanSubtract(std::int16_t xs, std::int16_t xe, std::int16_t row);
void GlowDisc(std::int16_t x, std::int16_t y, std::int16_t r, std::uint8_t add);
void GlowStroke(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// A scene draws a list by walking every stroke in table order.
void TintStrokeList(StrokeList strokes);
void GlowStrokeList(StrokeList strokes);

}  // namespace spindrel
