// The frame buffer and the palettes: pixel access with the frame buffer's
// 16-bit addressing, the mode switch, and the colour-table operations.
#pragma once

#include <array>
#include <cstdint>

#include "core/machine.h"

namespace spindrel {

// 256 entries of red, green, blue; entry i at bytes 3i, 3i + 1, 3i + 2.
using Palette = std::array<std::uint8_t, 768>;

// The working palette that every upload sends, and a second buffer.
extern Palette MasterPalette;
extern Palette SparePalette;

// Offset of point (x, y): (x + 320 * y) modulo 65536.
inline std::uint16_t PixelOffset(std::int16_t x, std::int16_t y) { return static_cast<std::uint16_t>(x + 320 * y); }

inline void PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  Machine& pc = Pc();
  pc.vram[PixelOffset(x, y)] = colour;
  pc.Count(kPixelOps);
}

inline std::uint8_t GetPixel(std::int16_t x, std::int16_t y) {
  Machine& pc = Pc();
  const std::uint8_t c = pc.vram[PixelOffset(x, y)];
  pc.Count(kPixelOps);
  return c;
}

// Offsets 0..63999 := 0; the hidden tail keeps its bytes.
void ClearScreen();
// Mode 13h: frame buffer all 0, the adapter's default palette in the DAC.
void SetMode13h();
// Sends all of MasterPalette: write index 0, wait for the retrace, 768 bytes.
void UploadPalette();
// Waits for the retrace, then sets one DAC entry. MasterPalette is untouched.
void SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Waits for the retrace, then reads one DAC entry (values 0..63).
void ReadDacEntry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
// Entry i of first..last takes entry first + ((i + step) rem count) of a copy;
// then MasterPalette is uploaded.
void RotatePalette(Palette& buffer, std::int16_t first, std::int16_t last, std::int16_t step);

// Zeroes both palette buffers (their state at program start).
void ResetPalettes();

}  // namespace spindrel
