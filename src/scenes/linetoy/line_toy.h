// The line toy: after its text page, a line between two points that bounce
// around the screen, drawn by adding one to every pixel it touches; F1..F10
// choose the palette, other keys restart, the toy's quit keys end it.
#pragma once

#include <cstdint>

namespace spindrel {

// Set by a quit key; never reset. The toy runs while it is 0.
extern std::uint8_t ToyQuit;
// Set by any key that is neither a quit key nor F1..F10; each run clears it.
extern std::uint8_t ToyRestart;
// Lines drawn since the toy started (one per frame), for measuring its pace.
extern std::uint32_t ToyLineCount;

// Puts the toy's flags and counter back to their start values.
void ResetLineToyGlobals();

// The sequencer's step: the text page, then the toy until a quit key.
void LineToy();
// The toy in mode 13h; returns once ToyQuit is set.
void PlayLineToy();
// One run from fresh random points; returns when ToyRestart or ToyQuit is set.
void BounceLine();
// Turns vel back toward the screen when pos has left 0..limit; pos itself is
// not corrected.
void Bounce(std::int16_t pos, std::int16_t& vel, std::int16_t limit);
// Takes at most one key (with its scan code) and sets the flags or applies a
// palette preset.
void LineToyKeys();

}  // namespace spindrel
