// The signature scene: a brick wall drawn in colours 0..3, the name and
// "Presents..." lettered over it with the tint brush, then palette cycling
// until a key.
#include "scenes/opening/signature_scene.h"

#include <cstdint>

#include "core/int16.h"
#include "core/lines.h"
#include "core/platform.h"
#include "core/quit.h"
#include "core/vga.h"
#include "scenes/opening/signature_strokes.h"
#include "scenes/opening/strokes.h"
#include "scenes/shared/glow_brush.h"

namespace spindrel {

namespace {

void SetEntry(int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  MasterPalette[3 * entry + 0] = red;
  MasterPalette[3 * entry + 1] = green;
  MasterPalette[3 * entry + 2] = blue;
}

// Entries 0..15: the wall (0), the joints' three greys (1..3), and a block of
// four for each lettering group: its bright first colour for wall pixels and
// three shades for joint pixels.
void SetSignaturePalette() {
  for (int k = 0; k < 4; ++k) {
    const auto v = static_cast<std::uint8_t>(30 + 10 * k);
    SetEntry(k, v, v, v);
    SetEntry(4 + k, v, 10, 10);
    SetEntry(8 + k, 10, v, v);
    SetEntry(12 + k, 10, v, 20);
  }
  SetEntry(0, 30, 0, 0);
  SetEntry(4, 63, 10, 10);
  SetEntry(8, 20, 10, 63);
  SetEntry(12, 10, 63, 20);
}

}  // namespace

// Seven rows y..y + 6 over columns x1..x2 in the colours 0, 1, 2, 3, 2, 1, 0.
void HorizontalBand(std::int16_t x1, std::int16_t x2, std::int16_t y) {
  for (int k = 0; k < 4; ++k) {
    const auto colour = static_cast<std::uint8_t>(k);
    DrawLine(x1, Wrap16(y + k), Wrap16(x2 + 1), Wrap16(y + k), colour);
    DrawLine(x1, Wrap16(y + 6 - k), Wrap16(x2 + 1), Wrap16(y + 6 - k), colour);
  }
}

// Four columns x..x + 3 over rows y1..y2 - 1 in the colours 0, 1, 2, 3.
void VerticalBand(std::int16_t x, std::int16_t y1, std::int16_t y2) {
  for (int k = 0; k < 4; ++k) DrawLine(Wrap16(x + k), y1, Wrap16(x + k), y2, static_cast<std::uint8_t>(k));
}

void DrawBackdrop() {
  for (const int y : {0, 50, 100, 150, 193}) HorizontalBand(0, 319, static_cast<std::int16_t>(y));

  struct Course {
    std::int16_t y1, y2;
    std::int16_t x[4];
  };
  // Each course of bricks has its joints 40 columns off the one above.
  constexpr Course kCourses[] = {
      {6, 50, {80, 160, 240, 313}},
      {54, 100, {40, 120, 200, 280}},
      {104, 150, {80, 160, 240, 313}},
      {154, 194, {40, 120, 200, 280}},
  };
  for (const Course& c : kCourses) {
    for (std::int16_t x : c.x) VerticalBand(x, c.y1, c.y2);
  }
}

void SignatureScene() {
  const Palette saved = MasterPalette;
  BrushRadius = 3;
  ClearScreen();
  SetSignaturePalette();
  UploadPalette();
  DrawBackdrop();

  TintOffset = 4;
  TintStrokeList(SignatureNameLine1);
  TintOffset = 8;
  TintStrokeList(SignatureNameLine2);
  TintOffset = 12;
  BrushRadius = 2;
  TintStrokeList(SignaturePresents);

  // The cycled entries hold none of the picture's colours: it stands still
  // while the scene waits.
  do {
    RotatePalette(MasterPalette, Wrap16(ColorFloor + 1), 127, 1);
    Delay(50);
  } while (!KeyPressed());

  MasterPalette = saved;  // the sequencer uploads it
  CheckQuit();
  ClearScreen();
}

}  // namespace spindrel
