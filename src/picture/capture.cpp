/*
 * Turns the machine's current display into an IndexedImage: in mode 13h the first 64000 vram bytes
 * with all 256 DAC entries, otherwise the text screen rendered to kTextWidth x kTextHeight dots
 * with the first 16 entries. SameText compares two text screens cursor first, then cell by cell.
 */
#include "picture/capture.h"

#include "picture/text_render.h"

namespace spindrel::picture {

IndexedImage CaptureDisplay(const Machine& machine) {
  IndexedImage img;
  const DacTable& dac = machine.dac();
  if (machine.mode() == VideoMode::kMode13h) {
    img.width = 320;
    img.height = 200;
    img.pixels.assign(machine.vram.begin(), machine.vram.begin() + 64000);
    img.palette.resize(768);
    // 768 bytes are 256 entries of three 6-bit values; Expand6 maps 63 to 252 | 3 = 255 and 32 to
    // 128 | 2 = 130.
    for (int i = 0; i < 768; ++i) img.palette[i] = Expand6(dac[i]);
    img.physX = 6;  // a pixel is 5 wide for 6 high on a 4:3 screen
    img.physY = 5;
  } else {
    img.width = kTextWidth;
    img.height = kTextHeight;
    img.pixels.resize(kTextWidth * kTextHeight);
    RenderTextScreen(machine.text(), machine.romFont, false, img.pixels.data());
    img.palette.resize(48);
    for (int i = 0; i < 48; ++i) img.palette[i] = Expand6(dac[i]);
    img.physX = 27;  // 720 x 400 on a 4:3 screen: pixels 20 wide for 27 high
    img.physY = 20;
  }
  return img;
}

bool SameText(const TextScreen& a, const TextScreen& b) {
  if (a.cursorRow() != b.cursorRow() || a.cursorCol() != b.cursorCol()) return false;
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int col = 0; col < TextScreen::kColumns; ++col) {
      const TextCell& x = a.cell(row, col);
      const TextCell& y = b.cell(row, col);
      if (x.ch != y.ch || x.attr != y.attr) return false;
    }
  }
  return true;
}

}  // namespace spindrel::picture
