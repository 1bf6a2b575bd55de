#include "scenes/plasma/plasma_palettes.h"

#include <array>

#include "core/vga.h"

// These steps touch only the palette arrays: no counted work and no platform
// call, so the machine has no sync point inside them and the tick routine,
// which rotates the same arrays, cannot run in the middle of one.

namespace spindrel {
namespace {

void SetEntry(Palette& p, int i, int red, int green, int blue) {
  p[i * 3] = static_cast<std::uint8_t>(red);  // bytes: the display shows the low 6 bits
  p[i * 3 + 1] = static_cast<std::uint8_t>(green);
  p[i * 3 + 2] = static_cast<std::uint8_t>(blue);
}

// Red and green of the title's entries 0..15, truncated from the real values
// at compile time (the values are positive, so truncation is the cast).
constexpr std::array<std::uint8_t, 16> TitleGreys() {
  std::array<std::uint8_t, 16> g{};
  for (int i = 1; i <= 3; ++i) g[i] = static_cast<std::uint8_t>((15 - 2 * i) / 15.0 * 63 / 2.5);
  for (int i = 13; i <= 15; ++i) g[i] = static_cast<std::uint8_t>(i / 15.0 * 63 / 3.5);
  return g;
}
constexpr std::array<std::uint8_t, 16> kTitleGreys = TitleGreys();
static_assert(kTitleGreys[1] == 21 && kTitleGreys[2] == 18 && kTitleGreys[3] == 15 && kTitleGreys[4] == 0 &&
              kTitleGreys[13] == 15 && kTitleGreys[14] == 16 && kTitleGreys[15] == 18);

}  // namespace

void BuildPlasmaMasterPalette() {
  MasterPalette.fill(0);
  for (int i = 1; i <= 15; ++i) SetEntry(MasterPalette, i, kTitleGreys[i], kTitleGreys[i], 32);
  SetEntry(MasterPalette, 255, 0, 0, 63);
  for (int i = 128; i <= 159; ++i) {
    SetEntry(MasterPalette, i, i, 63 - i, 0);
    SetEntry(MasterPalette, i + 32, 63 - i, 0, i);
    SetEntry(MasterPalette, i + 64, 0, i, 63 - i);
    if (i <= 158) SetEntry(MasterPalette, i + 96, 63 - i, i, i);
  }
}

void BuildPlasmaSparePalette() {
  SparePalette.fill(0);
  for (int i = 0; i <= 15; ++i) {
    const int fall = 63 - 4 * i;
    SetEntry(SparePalette, i, 0, 0, i);
    SetEntry(SparePalette, 16 + i, 0, 0, fall);
    SetEntry(SparePalette, 32 + i, i, 0, 0);
    SetEntry(SparePalette, 48 + i, fall, 0, 0);
    SetEntry(SparePalette, 64 + i, 0, i, 0);
    SetEntry(SparePalette, 80 + i, 0, fall, 0);
    SetEntry(SparePalette, 96 + i, i, i, i);
    SetEntry(SparePalette, 112 + i, fall, fall, fall);
  }
}

void BlendTowardSpare(std::uint8_t level) {
  if (level > 63) return;
  for (int b = 0; b < 128 * 3; ++b) {
    MasterPalette[b] = static_cast<std::uint8_t>(level * SparePalette[b] / 63 + (63 - level) * MasterPalette[b] / 63);
  }
}

}  // namespace spindrel
