/*
 * Runs the line toy: the intro page, then mode 13h with the adapter's default palette captured
 * into SparePalette and made current. Each run of BounceLine moves two points by one pixel per
 * frame, draws the line between them through PlotProc set to PlotIncrement, and polls the
 * keyboard. LineToyKeys sets the shared ToyQuit and ToyRestart flags, which end a run or the whole
 * toy.
 */
#include "scenes/linetoy/line_toy.h"

#include "core/int16.h"
#include "core/keys.h"
#include "core/lines.h"
#include "core/platform.h"
#include "core/vga.h"
#include "scenes/linetoy/intro_page.h"
#include "scenes/linetoy/palette_presets.h"

namespace spindrel {

std::uint8_t ToyQuit = 0;
std::uint8_t ToyRestart = 0;
std::uint32_t ToyLineCount = 0;

void ResetLineToyGlobals() {
  ToyQuit = 0;
  ToyRestart = 0;
  ToyLineCount = 0;
}

void LineToy() {
  SceneStart("intro");
  RestoreTextMode();
  LineToyIntro();
  SceneStart("toy");
  PlayLineToy();
}

void PlayLineToy() {
  SetMode13h();
  PlotProc = PlotIncrement;
  ToyLineCount = 0;
  // The adapter now holds its default palette; entry 0 keeps the black that
  // SparePalette already has.
  for (int i = 1; i < 256; ++i) {
    // Captured here so that F1 (PresetStartup) can bring this palette back from SparePalette
    // later.
    ReadDacEntry(static_cast<std::uint8_t>(i), SparePalette[i * 3], SparePalette[i * 3 + 1], SparePalette[i * 3 + 2]);
  }
  MasterPalette = SparePalette;
  UploadPalette();
  do {
    BounceLine();
    LineToyKeys();  // a key that came with the one that ended the run
    ClearScreen();
  } while (!ToyQuit);
}

void BounceLine() {
  std::int16_t x1 = static_cast<std::int16_t>(Random(320));
  std::int16_t x2 = static_cast<std::int16_t>(Random(320));
  std::int16_t y1 = static_cast<std::int16_t>(Random(200));
  std::int16_t y2 = static_cast<std::int16_t>(Random(200));
  std::int16_t vx1 = 1, vy1 = 1;
  std::int16_t vx2 = -1, vy2 = -1;
  ToyRestart = 0;
  do {
    x1 = Add16(x1, vx1);
    x2 = Add16(x2, vx2);
    y1 = Add16(y1, vy1);
    y2 = Add16(y2, vy2);
    // Bounce runs after the move and before the draw, so a point is drawn once past the edge.
    // Example: x1 reaches 320, is drawn there, and is back at 319 on the next frame.
    Bounce(x1, vx1, 319);
    Bounce(x2, vx2, 319);
    Bounce(y1, vy1, 199);
    Bounce(y2, vy2, 199);
    DrawLine(x1, y1, x2, y2, 1);
    ++ToyLineCount;
    LineToyKeys();
  } while (!ToyRestart && !ToyQuit);
}

void Bounce(std::int16_t pos, std::int16_t& vel, std::int16_t limit) {
  if (pos > limit) {
    vel = -1;
  } else if (pos < 0) {
    vel = 1;
  }
}

void LineToyKeys() {
  if (!KeyPressed()) return;
  const std::uint8_t c = ReadKey();
  if (c == kCtrlQ || c == kCtrlX || c == kEsc) {
    ToyQuit = 1;
    return;
  }
  // A nonzero code is an ordinary key. A zero means an extended key, and its scan code comes from
  // the next ReadKey.
  if (c != 0) {
    ToyRestart = 1;
    return;
  }
  const std::uint8_t scan = ReadKey();
  if (scan == kScanAltQ || scan == kScanAltX) {
    ToyQuit = 1;
  } else if (scan >= kScanF1 && scan <= kScanF10) {
    ApplyPreset(scan);
  } else {
    ToyRestart = 1;
  }
}

}  // namespace spindrel
