/*
 * Recolours the backdrop under a disc brush walked along strokes. TintStrokeList walks each stroke
 * in order, TintStroke steps one pixel at a time and stamps a disc at each point, and TintDisc
 * hands each row of the disc to TintSpan.
 */
#include "scenes/opening/strokes.h"

#include "core/int16.h"
#include "core/platform.h"
#include "core/quit.h"
#include "core/vga.h"
#include "scenes/shared/glow_brush.h"

namespace spindrel {

std::int16_t TintOffset = 0;

void ResetOpeningGlobals() { TintOffset = 0; }

void TintSpan(std::int16_t xs, std::int16_t xe, std::int16_t row) {
  for (int px = xs; px <= xe; ++px) {
    const std::uint8_t c = GetPixel(Wrap16(px), row);
    // Only colours 0..3 change, so overlapping discs do not stack: with TintOffset 4, colour 2
    // becomes 6, and a later disc leaves that 6 alone.
    if (c <= 3) PutPixel(Wrap16(px), row, static_cast<std::uint8_t>(c + TintOffset));
  }
}

void TintDisc(std::int16_t x, std::int16_t y, std::int16_t r) { DiscSpans(x, y, r, &TintSpan); }

void TintStroke(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  std::int16_t x = x1;
  std::int16_t y = y1;
  TintDisc(x, y, BrushRadius);
  while (x != x2 || y != y2) {
    StepToward(x, y, x2, y2);
    TintDisc(x, y, BrushRadius);
    Delay(10);
  }
  // Checked once per stroke, after its last disc.
  CheckQuit();
}

void TintStrokeList(StrokeList strokes) {
  for (const Stroke& s : strokes) TintStroke(s.x1, s.y1, s.x2, s.y2);
}

}  // namespace spindrel
