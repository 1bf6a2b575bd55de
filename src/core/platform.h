// The platform services every scene uses: keyboard, delay, random numbers,
// real arithmetic, the timer-tick vector, the text console and the end of the
// program. All of them act on the current virtual PC.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/call_site.h"
#include "core/machine.h"

namespace spindrel {

// --- Keyboard ----------------------------------------------------------------
// True when a key (or the scan code still due from one) waits; takes nothing.
inline bool KeyPressed() { return Pc().KeyPressed(); }
// The next key's character code, waiting for one if needed. A key without a
// character gives 0, and the next call its scan code. A pending Ctrl-Break
// discards the waiting keys, writes "^C" and ends the program with 255.
inline std::uint8_t ReadKey() { return Pc().ReadKey(); }

// --- Time --------------------------------------------------------------------
inline void Delay(std::uint16_t ms) { Pc().Delay(ms); }
// Counts work done outside the pixel primitives (e.g. off-screen images).
inline void CountOps(std::uint32_t ops) { Pc().Count(ops); }

// --- Random numbers --------------------------------------------------------------
// Uniform in 0 .. n - 1 (0 when n is 0).
std::uint16_t Random(std::uint16_t n);
// Uniform in [0, 1).
double RandomReal();
// Seeds the generator from the time of day (or from the seed the run was given).
void Randomize();
// Seeds the generator with a fixed value.
void RandSeed(std::uint32_t seed);

// --- Reals -------------------------------------------------------------------------
double RealSin(double x);
double RealCos(double x);
// Truncation toward zero and rounding (halves away from zero) to 32 bits;
// a result that does not fit ends the program with run-time error 207.
std::int32_t Trunc(double x, CallSite loc = CallSite::Current());
std::int32_t Round(double x, CallSite loc = CallSite::Current());

// --- Timer tick ---------------------------------------------------------------------
inline TickHandler GetTickHandler() { return Pc().tickVector(); }
inline void SetTickHandler(TickHandler handler) { Pc().SetTickVector(handler); }
// From inside an attached routine: runs the previous routine as the tick would.
inline void ChainTick(TickHandler previous) { previous(); }

// --- Text console --------------------------------------------------------------------
// Remembers the start-up text mode (80 x 25 colour text, grey on black).
void InitConsole();
// Switches to the start-up text mode: cleared, cursor top-left.
void RestoreTextMode();
void ClearTextScreen();
// Writes s at the cursor and moves to the start of the next line.
void WriteLine(std::string_view s);
// Reads a line with echo (Backspace removes a character, Esc the whole line)
// until Enter; keys already waiting come first. The text is returned.
std::string ReadLine();

// --- Character set ---------------------------------------------------------------------
// The adapter's 8 x 16 character set: 256 glyphs of 16 rows, glyph c at 16c.
inline const std::uint8_t* RomFontAddress() { return Pc().romFont.data(); }

// --- Scenes and the end ---------------------------------------------------------------------
// Announces the start of a scene (for traces and scene-relative key scripts).
inline void SceneStart(std::string_view name) { Pc().SceneStarted(name); }
[[noreturn]] inline void EndProgram(int code) { Pc().EndProgram(code); }

}  // namespace spindrel
