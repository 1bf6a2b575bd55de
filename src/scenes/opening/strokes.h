// Hand lettering: strokes walked point by point with a disc brush. The tint
// brush recolours the signature's backdrop; the glow brush adds or subtracts
// one through the glow ramps, wrapping at GlowTop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace spindrel {

struct Stroke {
  std::int16_t x1, y1, x2, y2;
};
using StrokeList = std::span<const Stroke>;

struct Point {
  std::int16_t x, y;
};

// The strokes of a chain of points: p0 to p1, p1 to p2, ...
template <std::size_t N>
constexpr std::array<Stroke, N - 1> Chain(const Point (&p)[N]) {
  std::array<Stroke, N - 1> s{};
  for (std::size_t i = 0; i + 1 < N; ++i) s[i] = Stroke{p[i].x, p[i].y, p[i + 1].x, p[i + 1].y};
  return s;
}

// Joins stroke arrays (chains) into one table, in order.
template <std::size_t... N>
constexpr auto Join(const std::array<Stroke, N>&... parts) {
  std::array<Stroke, (N + ... + 0)> all{};
  std::size_t at = 0;
  ((void)[&] {
    for (const Stroke& s : parts) all[at++] = s;
  }(), ...);
  return all;
}

inline constexpr std::int16_t GlowTop = 140;

// The signature scene's colour offset for the tint brush.
extern std::int16_t TintOffset;

// Moves x, then y, one step (-1, 0 or +1) toward (x2, y2).
void StepToward(std::int16_t& x, std::int16_t& y, std::int16_t x2, std::int16_t y2);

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
