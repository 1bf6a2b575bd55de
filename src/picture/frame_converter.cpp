/*
 * Turns the machine's display into 32-bit pixels through a 256-entry colour table built from the
 * DAC. Changed compares the machine with the copies the last Convert kept: mode, DAC, mode 13h
 * memory, and text and cursor phase. Convert refreshes the table and those copies, flags the rows
 * that differ from its previous picture, then maps every row into the caller's buffer.
 */
#include "picture/frame_converter.h"

#include <algorithm>
#include <cstring>

#include "picture/capture.h"
#include "picture/text_render.h"

namespace spindrel::picture {
namespace {

constexpr std::uint64_t kCursorBlinkRefreshes = 8;

constexpr int kMode13hBytes = 320 * 200;

}  // namespace

// Refreshes 0 to 7 show the cursor and 8 to 15 hide it, and so on; refresh 13 gives 13 / 8 = 1,
// odd, so hidden.
bool CursorShown(const Machine& machine) { return (machine.refreshCount() / kCursorBlinkRefreshes) % 2 == 0; }

// Every row starts dirty; dirty_ has a flag per text row, of which mode 13h sets only the first
// 200.
FrameConverter::FrameConverter(PixelOrder order)
    : order_(order),
      vram_(kMode13hBytes),
      textPixels_(kTextWidth * kTextHeight),
      previousText_(kTextWidth * kTextHeight),
      dirty_(kTextHeight, 1) {}

int FrameConverter::WidthOf(VideoMode mode) { return mode == VideoMode::kMode13h ? 320 : kTextWidth; }
int FrameConverter::HeightOf(VideoMode mode) { return mode == VideoMode::kMode13h ? 200 : kTextHeight; }

std::uint32_t FrameConverter::DacColour(const DacTable& dac, int index, PixelOrder order) {
  // Widens a 6-bit DAC level to 8 bits by repeating its top bits: 63 becomes 252 | 3 = 255, and 32
  // becomes 130.
  auto expand = [](std::uint8_t v) -> std::uint32_t { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
  const std::uint32_t r = expand(dac[index * 3]);
  const std::uint32_t g = expand(dac[index * 3 + 1]);
  const std::uint32_t b = expand(dac[index * 3 + 2]);
  // Red goes in the low byte, so a little-endian machine holds R, G, B, A in memory.
  if (order == PixelOrder::kRgbaBytes) return 0xFF000000u | b << 16 | g << 8 | r;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

bool FrameConverter::Changed(const Machine& machine, bool cursorOn) const {
  if (!any_ || machine.mode() != mode_) return true;
  // A rewritten DAC counts only when its colours differ; a new version with the same contents
  // leaves the picture unchanged.
  if (machine.dacVersion() != lookupVersion_ && machine.dac() != dac_) return true;
  if (mode_ == VideoMode::kMode13h) return std::memcmp(machine.vram.data(), vram_.data(), kMode13hBytes) != 0;
  return cursorOn != cursorOn_ || !SameText(machine.text(), text_);
}

bool FrameConverter::UpdateLookup(const Machine& machine) {
  // Any new version rebuilds all 256 entries, but only a real change of colours is reported, so
  // Convert marks every row dirty only then.
  if (machine.dacVersion() == lookupVersion_) return false;
  const DacTable& dac = machine.dac();
  const bool changed = dac != dac_;
  for (int i = 0; i < 256; ++i) lookup_[i] = DacColour(dac, i, order_);
  lookupVersion_ = machine.dacVersion();
  dac_ = dac;
  return changed;
}

void FrameConverter::Convert(const Machine& machine, bool cursorOn, std::uint32_t* pixels, int pitch) {
  const bool newColours = UpdateLookup(machine);
  // Worked out before any_ is set, so the first call counts as a new mode.
  const bool newMode = !any_ || machine.mode() != mode_;
  any_ = true;
  mode_ = machine.mode();
  const std::uint8_t* src = nullptr;
  int width = 0;
  int height = 0;
  if (mode_ == VideoMode::kMode13h) {
    width = 320;
    height = 200;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = machine.vram.data() + y * width;
      std::uint8_t* old = vram_.data() + y * width;
      dirty_[y] = newMode || newColours || std::memcmp(row, old, width) != 0;
      if (dirty_[y]) std::memcpy(old, row, width);
    }
    src = vram_.data();
  } else {
    text_ = machine.text();
    cursorOn_ = cursorOn;
    width = kTextWidth;
    height = kTextHeight;
    // After the swap previousText_ holds the last rendered picture and its old buffer is
    // overwritten, so the per-row comparison needs no extra copy.
    std::swap(textPixels_, previousText_);
    RenderTextScreen(text_, machine.romFont, cursorOn, textPixels_.data());
    for (int y = 0; y < height; ++y) {
      dirty_[y] = newMode || newColours ||
                  std::memcmp(textPixels_.data() + y * width, previousText_.data() + y * width, width) != 0;
    }
    src = textPixels_.data();
  }
  // All rows are mapped, dirty or not; the flags only tell the caller which rows to present.
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = src + y * width;
    std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) out[x] = lookup_[in[x]];
  }
}

}  // namespace spindrel::picture
