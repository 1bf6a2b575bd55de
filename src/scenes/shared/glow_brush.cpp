/*
 * Draws with a round brush. GlowStroke walks the points from start to end and stamps a disc at
 * each one. DiscSpans cuts each disc into horizontal runs, and the span routines step every pixel
 * of a run up or down through the glow ramp. The settings at the top are shared with the scenes
 * and are set back by ResetSharedGlobals.
 */
#include "scenes/shared/glow_brush.h"

#include "core/int16.h"
#include "core/lines.h"
#include "core/quit.h"
#include "core/vga.h"

namespace spindrel {

std::int16_t BrushRadius = 8;
std::int16_t ColorFloor = 28;
std::uint8_t GlowFloorOn = 0;
std::uint8_t GlowMode = 0;

void ResetSharedGlobals() {
  BrushRadius = 8;
  ColorFloor = 28;
  GlowFloorOn = 0;
  GlowMode = 0;
}

void DiscSpans(std::int16_t x, std::int16_t y, std::int16_t r, SpanProc span) {
  // A radius of 0 draws nothing, not even the centre point.
  if (r == 0) return;
  const std::uint16_t rr = static_cast<std::uint16_t>(r * r);
  std::int16_t i = 0;
  std::int16_t j = r;
  // Each i yields four mirrored runs: rows y ± j of half-width i, and rows y ± i of half-width j.
  // The loop continues, with j = IntSqrt(rr - i * i), until i passes j.
  do {
    span(Wrap16(x - i), Wrap16(x + i), Wrap16(y - j));
    span(Wrap16(x - i), Wrap16(x + i), Wrap16(y + j));
    span(Wrap16(x - j), Wrap16(x + j), Wrap16(y - i));
    span(Wrap16(x - j), Wrap16(x + j), Wrap16(y + i));
    ++i;
    j = IntSqrt(static_cast<std::uint16_t>(rr - i * i));
  } while (i <= j);
}

void GlowSpanAdd(std::int16_t xs, std::int16_t xe, std::int16_t row) {
  for (int px = xs; px <= xe; ++px) {
    int n = GetPixel(Wrap16(px), row) + 1;
    // Going past GlowTop wraps the colour to ColorFloor when the floor is on, and to 0 otherwise;
    // with the start settings 140 + 1 gives 0.
    if (n > GlowTop) n = GlowFloorOn != 0 ? ColorFloor : 0;
    PutPixel(Wrap16(px), row, static_cast<std::uint8_t>(n));
  }
}

void GlowSpanSubtract(std::int16_t xs, std::int16_t xe, std::int16_t row) {
  for (int px = xs; px <= xe; ++px) {
    int n = GetPixel(Wrap16(px), row) - 1;
    // Going below 0 wraps to GlowTop. With the floor on nothing stays under ColorFloor, so 28 - 1
    // becomes 28 again.
    if (n < 0) n = GlowTop;
    if (GlowFloorOn != 0 && n < ColorFloor) n = ColorFloor;
    PutPixel(Wrap16(px), row, static_cast<std::uint8_t>(n));
  }
}

void GlowDisc(std::int16_t x, std::int16_t y, std::int16_t r, std::uint8_t add) {
  DiscSpans(x, y, r, add != 0 ? &GlowSpanAdd : &GlowSpanSubtract);
}

void GlowStroke(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  std::int16_t x = x1;
  std::int16_t y = y1;
  for (;;) {
    GlowDisc(x, y, BrushRadius, GlowMode);
    // The end point gets a disc too, so a stroke whose ends are equal draws exactly one disc.
    if (x == x2 && y == y2) break;
    StepToward(x, y, x2, y2);
  }
  // One quit check per stroke, after its last disc.
  CheckQuit();
}

void GlowStrokeList(StrokeList strokes) {
  for (const Stroke& s : strokes) GlowStroke(s.x1, s.y1, s.x2, s.y2);
}

}  // namespace spindrel
