#include "scenes/credits/credits_scene.h"

#include "core/platform.h"
#include "core/vga.h"
#include "scenes/credits/rom_font.h"

namespace spindrel {

namespace {

// Black everywhere, then three ramps of 32: red 1..32, green 33..64,
// blue 65..96, each running 1, 3, ..., 63.
void BuildCreditsPalette() {
  MasterPalette.fill(0);
  for (int p = 1; p <= 32; ++p) {
    const std::uint8_t level = static_cast<std::uint8_t>(2 * p - 1);
    MasterPalette[p * 3 + 0] = level;
    MasterPalette[(p + 32) * 3 + 1] = level;
    MasterPalette[(p + 64) * 3 + 2] = level;
  }
}

// One channel of the colour walk.
struct WalkChannel {
  std::int16_t value = 0;
  std::int16_t step = 0;
  std::uint8_t up = 1;
};

std::int16_t WalkStep() { return static_cast<std::int16_t>(Random(5) + 1); }

// A coordinate moved on by d, with the 16-bit wrap of the frame buffer.
std::int16_t Shifted(std::int16_t v, int d) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v + d)); }

void Wipe(std::int16_t x, std::int16_t y, std::uint8_t base, bool shade) {
  if (shade) {
    ShadeWindow(x, y, base);
  } else {
    ClearWindow(x, y);
  }
}

}  // namespace

void ShadeWindow(std::int16_t x, std::int16_t y, std::uint8_t base) {
  for (int dy = 0; dy < kWindowHeight; ++dy) {
    const std::int16_t row = Shifted(y, dy);
    for (int dx = 0; dx < kWindowWidth; ++dx) {
      const std::int16_t col = Shifted(x, dx);
      std::uint8_t c = GetPixel(col, row);
      if (c == 0) c = base;
      if (c != kLetterColour) PutPixel(col, row, static_cast<std::uint8_t>(c + 2));
    }
  }
}

void ClearWindow(std::int16_t x, std::int16_t y) {
  for (int dy = 0; dy < kWindowHeight; ++dy) {
    const std::int16_t row = Shifted(y, dy);
    for (int dx = 0; dx < kWindowWidth; ++dx) {
      const std::int16_t col = Shifted(x, dx);
      if (GetPixel(col, row) != kLetterColour) PutPixel(col, row, 0);
    }
  }
}

void WipeRight(std::int16_t y, std::uint8_t base, bool shade) {
  for (std::int16_t x = 0; x <= kLastWindowX; ++x) Wipe(x, y, base, shade);
}

void WipeLeft(std::int16_t y, std::uint8_t base, bool shade) {
  for (std::int16_t x = kLastWindowX; x >= 0; --x) Wipe(x, y, base, shade);
}

void ColourWalk() {
  std::array<WalkChannel, 3> rgb{};  // red, green, blue
  for (WalkChannel& ch : rgb) ch.step = WalkStep();

  for (int i = 0; i < kWalkSteps; ++i) {
    for (WalkChannel& ch : rgb) {
      ch.value = static_cast<std::int16_t>(ch.up ? ch.value + ch.step : ch.value - ch.step);
    }
    // Each test looks at the step the next move will take, so a channel turns
    // before it would leave 0..63.
    for (WalkChannel& ch : rgb) {
      if (ch.value - ch.step < 0) {
        ch.up = 1;
        ch.step = WalkStep();
      }
    }
    for (WalkChannel& ch : rgb) {
      if (ch.value + ch.step > 63) {
        ch.up = 0;
        ch.step = WalkStep();
      }
    }
    SetDacEntry(kLetterColour, static_cast<std::uint8_t>(rgb[0].value), static_cast<std::uint8_t>(rgb[1].value),
                static_cast<std::uint8_t>(rgb[2].value));
    if (KeyPressed()) return;  // the key stays waiting
    Delay(2);
  }
}

void CreditsScene() {
  ClearScreen();
  BuildCreditsPalette();
  UploadPalette();

  RomFontTable RomFont;
  LoadRomFont(RomFont);
  for (const CreditLine& line : kCreditLines) DrawCentredText(RomFont, line.text, line.y, kLetterColour);

  // Shading wipes from the top: right, left, right, ...
  for (std::size_t i = 0; i < kCreditLines.size(); ++i) {
    const CreditLine& line = kCreditLines[i];
    if (i % 2 == 0) {
      WipeRight(line.y, line.bandBase, true);
    } else {
      WipeLeft(line.y, line.bandBase, true);
    }
  }
  if (KeyPressed()) return;

  ColourWalk();
  SetDacEntry(kLetterColour, 0, 0, 0);
  if (KeyPressed()) return;

  // Clearing wipes from the bottom: the last line right, then left, right, ...
  for (std::size_t i = kCreditLines.size(); i-- > 0;) {
    const CreditLine& line = kCreditLines[i];
    if (i % 2 == 1) {
      WipeRight(line.y, line.bandBase, false);
    } else {
      WipeLeft(line.y, line.bandBase, false);
    }
  }
  if (!KeyPressed()) Delay(1000);
}

}  // namespace spindrel
