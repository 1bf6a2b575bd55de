// The title: three groups of glow strokes over fields of colours whose
// palette entries are black while the scene runs, so each group climbs
// through its own stretch of the glow ramps.
#include "scenes/opening/title_scene.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/machine.h"
#include "core/platform.h"
#include "core/quit.h"
#include "core/vga.h"
#include "scenes/opening/strokes.h"
#include "scenes/opening/title_strokes.h"
#include "scenes/shared/glow_brush.h"

namespace spindrel {

namespace {

// Rows top..bottom, columns left..right (inclusive) := colour, each row one
// run of bytes, from the top; counted like the core's screen fills.
void FillRect(int top, int bottom, int left, int right, std::uint8_t colour) {
  Machine& pc = Pc();
  const int width = right - left + 1;
  for (int row = top; row <= bottom; ++row) {
    std::fill_n(pc.vram.begin() + (row * 320 + left), width, colour);
    CountOps(static_cast<std::uint32_t>((width + 3) / 4));
  }
}

constexpr std::array<int, 3> kHiddenEntries = {30, 50, 70};

}  // namespace

void TitleScene() {
  std::array<std::array<std::uint8_t, 3>, 3> saved{};
  for (std::size_t i = 0; i < kHiddenEntries.size(); ++i) {
    std::copy_n(MasterPalette.begin() + 3 * kHiddenEntries[i], 3, saved[i].begin());
  }
  MasterPalette[3 * 30] = 0;  // green and blue of entry 30 are 0 in the ramps
  std::fill_n(MasterPalette.begin() + 3 * 50, 3, 0);
  std::fill_n(MasterPalette.begin() + 3 * 70, 3, 0);
  UploadPalette();

  BrushRadius = 4;
  FillRect(0, 199, 0, 319, 30);
  GlowStrokeList(TitleWord);
  FillRect(140, 199, 0, 189, 50);  // lower-left field
  FillRect(125, 140, 0, 109, 50);  // upper-left strip
  GlowStrokeList(TitleLowerLeft);
  FillRect(137, 199, 180, 309, 70);  // lower-right field
  BrushRadius = 3;
  GlowStrokeList(TitleLowerRight);

  while (!KeyPressed()) {
  }
  CheckQuit();

  for (std::size_t i = 0; i < kHiddenEntries.size(); ++i) {
    std::copy_n(saved[i].begin(), 3, MasterPalette.begin() + 3 * kHiddenEntries[i]);
  }
  ClearScreen();
  UploadPalette();
}

}  // namespace spindrel
