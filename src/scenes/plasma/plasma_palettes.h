// The plasma scene's colours. MasterPalette: entries 1..15 a dim blue-grey set
// for the title, 255 the outline's blue, 128..254 four ramps for the lens.
// SparePalette: entries 0..127, four groups (blue, red, green, grey) that the
// title's colours fade into.
#pragma once

#include <cstdint>

namespace spindrel {

void BuildPlasmaMasterPalette();
void BuildPlasmaSparePalette();

// One step of the fade of MasterPalette entries 0..127 toward SparePalette:
// each component becomes (level * spare) div 63 + ((63 - level) * master) div 63.
// Steps compound; level 63 copies SparePalette exactly; above 63, nothing.
void BlendTowardSpare(std::uint8_t level);

}  // namespace spindrel
