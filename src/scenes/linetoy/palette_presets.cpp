/*
 * Builds the line toy's palettes in MasterPalette through SetEntry, SingleWave and
 * FillPaletteRange, and each preset ends with one UploadPalette. ApplyPreset picks a preset from a
 * table kept in key order.
 */
#include "scenes/linetoy/palette_presets.h"

#include <algorithm>

#include "core/keys.h"
#include "core/platform.h"
#include "core/vga.h"

namespace spindrel {

namespace {

// The enumerators double as the byte offset of a channel within an entry's three bytes.
enum Channel { kRed = 0, kGreen = 1, kBlue = 2 };

void SetEntry(int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  MasterPalette[entry * 3 + kRed] = red;
  MasterPalette[entry * 3 + kGreen] = green;
  MasterPalette[entry * 3 + kBlue] = blue;
}

void CopySpareEntry0() { std::copy_n(SparePalette.begin(), 3, MasterPalette.begin()); }

// All of MasterPalette black, then one channel carries the wave four times.
void SingleWave(Channel channel) {
  MasterPalette.fill(0);
  // e % 64 repeats the 64-step wave four times across 256 entries. Example: entry 70 takes
  // TriangleWave(6) = 12.
  for (int e = 0; e < 256; ++e) MasterPalette[e * 3 + channel] = TriangleWave(e % 64);
  UploadPalette();
}

}  // namespace

void FillPaletteRange(std::uint8_t first, std::uint8_t last, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  for (int e = first; e <= last; ++e) SetEntry(e, red, green, blue);
}

void PresetStartup() {
  MasterPalette = SparePalette;
  UploadPalette();
}

void PresetRedWave() { SingleWave(kRed); }
void PresetGreenWave() { SingleWave(kGreen); }
void PresetBlueWave() { SingleWave(kBlue); }

// Writes every entry, including 0, and does not clear MasterPalette first, because all three
// channels are set.
void PresetGreyWave() {
  for (int e = 0; e < 256; ++e) {
    const std::uint8_t t = TriangleWave(e % 64);
    SetEntry(e, t, t, t);
  }
  UploadPalette();
}

// Entries 0..63 are red, 64..127 green, 128..191 blue and 192..255 grey, each one full wave.
void PresetFourWaves() {
  MasterPalette.fill(0);
  for (int k = 0; k < 64; ++k) {
    const std::uint8_t t = TriangleWave(k);
    MasterPalette[k * 3 + kRed] = t;
    MasterPalette[(64 + k) * 3 + kGreen] = t;
    MasterPalette[(128 + k) * 3 + kBlue] = t;
    SetEntry(192 + k, t, t, t);
  }
  UploadPalette();
}

void PresetBands() {
  MasterPalette.fill(0);
  for (int band = 0; band < 8; ++band) {
    // band % 3 cycles red, green, blue, so band 3 is red again and band 7 is green.
    const auto channel = static_cast<Channel>(band % 3);
    for (int e = band * 32; e < band * 32 + 32; ++e) MasterPalette[e * 3 + channel] = 63;
  }
  // Entry 0 is set back to SparePalette's, which replaces band 0's red at that entry.
  CopySpareEntry0();
  UploadPalette();
}

void PresetRandomBands() {
  for (int k = 0; k < 16; ++k) {
    const auto red = static_cast<std::uint8_t>(Random(63));
    const auto green = static_cast<std::uint8_t>(Random(63));
    const auto blue = static_cast<std::uint8_t>(Random(63));
    // Band k covers entries 16k..16k+15. Example: k = 3 fills 48..63.
    FillPaletteRange(static_cast<std::uint8_t>(16 * k), static_cast<std::uint8_t>(16 * k + 15), red, green, blue);
  }
  CopySpareEntry0();
  UploadPalette();
}

void PresetRandomWalk() {
  int value[3] = {0, 0, 0};
  int step[3];
  bool up[3] = {true, true, true};
  for (int c = kRed; c <= kBlue; ++c) step[c] = Random(5) + 1;
  for (int i = 0; i < 256; ++i) {
    SetEntry(i, static_cast<std::uint8_t>(value[kRed]), static_cast<std::uint8_t>(value[kGreen]),
             static_cast<std::uint8_t>(value[kBlue]));
    for (int c = kRed; c <= kBlue; ++c) value[c] += up[c] ? step[c] : -step[c];
    // Look one step ahead with the step just taken: turn before leaving 0..63.
    for (int c = kRed; c <= kBlue; ++c) {
      // Example: a channel at 60 with step 4 fails 60 + 4 > 63. Its direction flips and it gets a
      // new random step.
      if (value[c] + step[c] > 63 || value[c] - step[c] < 0) {
        up[c] = !up[c];
        step[c] = Random(5) + 1;
      }
    }
  }
  UploadPalette();
}

void PresetRandom() {
  // Starts at 1, so entry 0 keeps whatever MasterPalette already holds.
  for (int i = 1; i < 256; ++i) {
    const auto red = static_cast<std::uint8_t>(Random(64));
    const auto green = static_cast<std::uint8_t>(Random(64));
    const auto blue = static_cast<std::uint8_t>(Random(64));
    SetEntry(i, red, green, blue);
  }
  UploadPalette();
}

void ApplyPreset(std::uint8_t scan) {
  using Preset = void (*)();
  static constexpr Preset kPresets[10] = {PresetStartup,    PresetRedWave,   PresetGreenWave, PresetBlueWave,
                                          PresetGreyWave,   PresetFourWaves, PresetBands,     PresetRandomBands,
                                          PresetRandomWalk, PresetRandom};
  // The scan code minus kScanF1 indexes the table, so F1 is 0 and F10 is 9. The range test keeps
  // other codes from indexing past the table.
  if (scan >= kScanF1 && scan <= kScanF10) kPresets[scan - kScanF1]();
}

}  // namespace spindrel
