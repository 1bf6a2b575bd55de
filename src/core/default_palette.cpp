#include "core/default_palette.h"

namespace spindrel {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// clang-format off
constexpr std::array<Rgb, 16> kTextColours{{
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42},
    {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

constexpr std::array<std::uint8_t, 16> kGreys{0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Each hue block is built from a ramp v0..v4 (low to high intensity).
constexpr std::array<std::array<std::uint8_t, 5>, 9> kHueRamps{{
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16},
}};
// clang-format on

// 24 hues: blue -> magenta -> red -> yellow -> green -> cyan -> toward blue,
// four steps each; a channel that moves takes ramp positions 0..4.
Rgb Hue(const std::array<std::uint8_t, 5>& v, int h) {
  const int seg = h / 4;
  const int k = h % 4;
  const std::uint8_t lo = v[0];
  const std::uint8_t hi = v[4];
  switch (seg) {
    case 0: return {v[k], lo, hi};       // red rises
    case 1: return {hi, lo, v[4 - k]};   // blue falls
    case 2: return {hi, v[k], lo};       // green rises
    case 3: return {v[4 - k], hi, lo};   // red falls
    case 4: return {lo, hi, v[k]};       // blue rises
    default: return {lo, v[4 - k], hi};  // green falls
  }
}

}  // namespace

std::array<std::uint8_t, 768> DefaultVgaPalette() {
  std::array<std::uint8_t, 768> pal{};
  auto set = [&pal](int i, Rgb c) {
    for (int ch = 0; ch < 3; ++ch) pal[i * 3 + ch] = c[ch];
  };
  for (int i = 0; i < 16; ++i) set(i, kTextColours[i]);
  for (int i = 0; i < 16; ++i) set(16 + i, {kGreys[i], kGreys[i], kGreys[i]});
  for (int b = 0; b < 9; ++b) {
    for (int h = 0; h < 24; ++h) set(32 + b * 24 + h, Hue(kHueRamps[b], h));
  }
  return pal;  // 248..255 stay black
}

}  // namespace spindrel
