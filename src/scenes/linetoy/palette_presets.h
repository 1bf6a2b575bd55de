// The line toy's ten palettes, one per key F1..F10. Each rewrites
// MasterPalette (all of it, or all but entry 0) and uploads it once; none
// touches the frame buffer or SparePalette, which holds the palette captured
// when the toy started.
#pragma once

#include <cstdint>

namespace spindrel {

// The triangle wave of the wave presets, k = 0..63: 0, 2, .., 62, 62, .., 2, 0.
constexpr std::uint8_t TriangleWave(int k) { return static_cast<std::uint8_t>(k < 32 ? 2 * k : 2 * (63 - k)); }

// MasterPalette entries first..last (both included) := (red, green, blue);
// nothing when first > last.
void FillPaletteRange(std::uint8_t first, std::uint8_t last, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

void PresetStartup();      // F1: SparePalette again
void PresetRedWave();      // F2: red = wave, four times over
void PresetGreenWave();    // F3: green = wave
void PresetBlueWave();     // F4: blue = wave
void PresetGreyWave();     // F5: all three channels = wave
void PresetFourWaves();    // F6: a red, a green, a blue and a grey wave
void PresetBands();        // F7: bands of 32 entries, red, green, blue in turn
void PresetRandomBands();  // F8: 16 bands of 16 entries, one random colour each
void PresetRandomWalk();   // F9: each channel walks up and down by random steps
void PresetRandom();       // F10: entries 1..255 random colours

// The preset of F1..F10 by its scan code (59..68); other codes do nothing.
void ApplyPreset(std::uint8_t scan);

}  // namespace spindrel
