// Turns the machine's display (mode 13h memory or the text screen, seen
// through the DAC) into 32-bit ARGB pixels. Remembers what it converted last,
// so that an unchanged picture is neither converted nor presented again, and
// rebuilds its colour lookup only when the DAC changed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/machine.h"

namespace spindrel::picture {

// Whether the text cursor is shown at the machine's present refresh: it
// blinks with the refresh, 8 refreshes on, 8 off.
bool CursorShown(const Machine& machine);

// How a 32-bit pixel holds its colour: 0xAARRGGBB (bytes B, G, R, A in
// memory, as SDL's ARGB8888 surfaces and textures take them), or bytes R,
// G, B, A in memory (a canvas's ImageData).
enum class PixelOrder { kArgb, kRgbaBytes };

class FrameConverter {
 public:
  explicit FrameConverter(PixelOrder order = PixelOrder::kArgb);

  // True when the picture differs from the one converted last (or nothing
  // was converted yet). `cursorOn` is the text cursor's blink phase.
  bool Changed(const Machine& machine, bool cursorOn) const;

  // Converts the picture into `pixels` (rows `pitch` pixels apart, at least
  // width() x height() of them after the call) and remembers it.
  void Convert(const Machine& machine, bool cursorOn, std::uint32_t* pixels, int pitch);

  // The rows of the last conversion that differ from the one before (all of
  // them after a change of mode or colours), one flag per row of the
  // picture.
  const std::vector<std::uint8_t>& dirtyRows() const { return dirty_; }

  // Size of the picture of the machine's current mode: 320 x 200 or 720 x 400.
  static int WidthOf(VideoMode mode);
  static int HeightOf(VideoMode mode);

  // The colour of DAC entry `index` as ARGB, or in `order`.
  static std::uint32_t DacColour(const DacTable& dac, int index, PixelOrder order = PixelOrder::kArgb);

 private:
  // Rebuilds the lookup if the DAC was written; true if its colours changed.
  bool UpdateLookup(const Machine& machine);

  PixelOrder order_;
  std::array<std::uint32_t, 256> lookup_{};
  std::uint64_t lookupVersion_ = 0;

  // What was converted last.
  bool any_ = false;
  VideoMode mode_ = VideoMode::kText;
  DacTable dac_{};
  std::vector<std::uint8_t> vram_;
  TextScreen text_;
  bool cursorOn_ = false;

  std::vector<std::uint8_t> textPixels_;    // 720 x 400 colour indices
  std::vector<std::uint8_t> previousText_;  // the text picture before
  std::vector<std::uint8_t> dirty_;
};

}  // namespace spindrel::picture
