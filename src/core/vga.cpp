/*
 * Holds both palette buffers and turns palette work into DAC port calls on the current machine;
 * every upload sends MasterPalette, whichever buffer was changed.
 */
#include "core/vga.h"

#include <algorithm>

namespace spindrel {

Palette MasterPalette{};
Palette SparePalette{};

void ResetPalettes() {
  MasterPalette.fill(0);
  SparePalette.fill(0);
}

void ClearScreen() {
  Machine& pc = Pc();
  std::fill_n(pc.vram.begin(), 64000, std::uint8_t{0});
  pc.Count(64000 / 4);  // a word-wide fill
}

void SetMode13h() { Pc().SetMode13h(); }

void UploadPalette() {
  Machine& pc = Pc();
  pc.PortDacWriteIndex(0);
  pc.WaitRetrace();
  for (std::uint8_t b : MasterPalette) pc.PortDacWriteData(b);
}

void SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  Machine& pc = Pc();
  // The entry routines wait before setting the index; UploadPalette sets index 0 first, then
  // waits.
  pc.WaitRetrace();
  pc.PortDacWriteIndex(index);
  pc.PortDacWriteData(red);
  pc.PortDacWriteData(green);
  pc.PortDacWriteData(blue);
}

void ReadDacEntry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
  Machine& pc = Pc();
  pc.WaitRetrace();
  pc.PortDacReadIndex(index);
  red = pc.PortDacReadData();
  green = pc.PortDacReadData();
  blue = pc.PortDacReadData();
}

void RotatePalette(Palette& buffer, std::int16_t first, std::int16_t last, std::int16_t step) {
  // Entries read from the copy, so none is overwritten before it is taken.
  const Palette copy = buffer;
  if (first <= last) {
    const int count = last - first + 1;
    for (int i = first; i <= last; ++i) {
      // Example: first 10, last 13, step 1 gives count 4; entry 10 takes 13, 11 takes 10, 12 takes
      // 11, 13 takes 12.
      const int j = first + (i + step) % count;
      std::copy_n(copy.begin() + j * 3, 3, buffer.begin() + i * 3);
    }
  }
  UploadPalette();
}

}  // namespace spindrel
