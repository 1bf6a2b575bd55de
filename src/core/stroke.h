// Hand lettering as data: strokes of four signed 16-bit coordinates, written
// as chains of points, walked one pixel step at a time. The opening scenes,
// the plasma title and the Mandelbrot title share them, each with a brush of
// its own.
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
  auto append = [&](const auto& part) {
    for (const Stroke& s : part) all[at++] = s;
  };
  (append(parts), ...);
  return all;
}

// One step of a walk: x, then y, each moves by -1, 0 or +1 toward the end
// point. A stroke is walked at 45 degrees until one coordinate has arrived,
// then straight along the other axis.
constexpr void StepToward(std::int16_t& x, std::int16_t& y, std::int16_t x2, std::int16_t y2) {
  if (x > x2) {
    x = static_cast<std::int16_t>(x - 1);
  } else if (x < x2) {
    x = static_cast<std::int16_t>(x + 1);
  }
  if (y > y2) {
    y = static_cast<std::int16_t>(y - 1);
  } else if (y < y2) {
    y = static_cast<std::int16_t>(y + 1);
  }
}

}  // namespace spindrel
