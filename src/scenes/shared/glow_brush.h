// The glow brush the opening and orbit scenes share: a disc walked along
// strokes that adds or subtracts one through the glow ramps, wrapping at
// GlowTop, and the settings the sequencer changes between scenes.
#pragma once

#include <cstdint>

#include "core/stroke.h"

namespace spindrel {

inline constexpr std::int16_t GlowTop = 140;

extern std::int16_t BrushRadius;  // radius of the opening scenes' brushes
extern std::int16_t ColorFloor;   // floor colour of the glow arithmetic
extern std::uint8_t GlowFloorOn;  // 1: the glow arithmetic uses ColorFloor
extern std::uint8_t GlowMode;     // 1: the glow brush adds; 0: it subtracts

// Puts the settings above back to their start values.
void ResetSharedGlobals();

// The disc of radius r about (x, y) as horizontal runs; some rows are
// visited more than once, and `span` applies at every visit.
using SpanProc = void (*)(std::int16_t xs, std::int16_t xe, std::int16_t row);
void DiscSpans(std::int16_t x, std::int16_t y, std::int16_t r, SpanProc span);

void GlowSpanAdd(std::int16_t xs, std::int16_t xe, std::int16_t row);
void GlowSpanSubtract(std::int16_t xs, std::int16_t xe, std::int16_t row);
void GlowDisc(std::int16_t x, std::int16_t y, std::int16_t r, std::uint8_t add);
void GlowStroke(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// A scene draws a list by walking every stroke in table order.
void GlowStrokeList(StrokeList strokes);

}  // namespace spindrel
