#include "core/platform.h"

#include <cmath>
#include <ctime>
#include <string>

#include "core/keys.h"
#include "core/runtime_error.h"

namespace spindrel {

// --- Random numbers: a 32-bit linear congruential generator -----------------------

namespace {
std::uint32_t NextRandom() {
  Machine& pc = Pc();
  pc.randSeed = pc.randSeed * 134775813u + 1u;
  return pc.randSeed;
}
}  // namespace

std::uint16_t Random(std::uint16_t n) {
  const std::uint32_t r = NextRandom();
  return static_cast<std::uint16_t>((static_cast<std::uint64_t>(r) * n) >> 32);
}

double RandomReal() {
  // The generator's 32 bits made a real: a conversion and a scaling.
  Pc().Count(kRealConvertOps + kRealMulOps);
  return static_cast<double>(NextRandom()) / 4294967296.0;
}

void Randomize() {
  Machine& pc = Pc();
  if (pc.fixedSeed) {
    pc.randSeed = *pc.fixedSeed;
    return;
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  pc.randSeed = static_cast<std::uint32_t>(ts.tv_sec) * 2654435761u ^ static_cast<std::uint32_t>(ts.tv_nsec);
}

void RandSeed(std::uint32_t seed) { Pc().randSeed = seed; }

// --- Reals -----------------------------------------------------------------------------

double RealSin(double x) {
  Pc().Count(kRealSinCosOps);
  return std::sin(x);
}

double RealCos(double x) {
  Pc().Count(kRealSinCosOps);
  return std::cos(x);
}

namespace {
std::int32_t ToInt32(double r, CallSite loc) {
  if (!(r > -2147483649.0 && r < 2147483648.0)) RuntimeError(207, ErrorSite::From(loc));
  return static_cast<std::int32_t>(r);
}
}  // namespace

std::int32_t Trunc(double x, CallSite loc) {
  Pc().Count(kRealConvertOps);
  return ToInt32(std::trunc(x), loc);
}

std::int32_t Round(double x, CallSite loc) {
  Pc().Count(kRealConvertOps);
  return ToInt32(std::round(x), loc);  // std::round takes halves away from zero
}

// --- Text console --------------------------------------------------------------------------

namespace {
constexpr std::uint8_t kNormalAttr = 0x07;
constexpr std::size_t kLineMax = 127;

// Blanks the echoed character before the cursor and leaves the cursor on it.
// A line typed past column 79 has wrapped, so from column 0 this goes back to
// the last column of the row above.
void EraseEchoed(TextScreen& t) {
  int row = t.cursorRow();
  int col = t.cursorCol();
  if (col > 0) {
    --col;
  } else if (row > 0) {
    --row;
    col = TextScreen::kColumns - 1;
  } else {
    return;
  }
  t.SetCursor(row, col);
  t.Put(' ');
  t.SetCursor(row, col);
}
}  // namespace

void InitConsole() {
  Machine& pc = Pc();
  if (pc.mode() != VideoMode::kText) pc.SetTextMode();
  pc.text().SetAttr(kNormalAttr);
}

void RestoreTextMode() {
  Machine& pc = Pc();
  pc.SetTextMode();
  pc.text().Clear(kNormalAttr);
}

void ClearTextScreen() {
  Machine& pc = Pc();
  pc.Sync();
  pc.text().Clear(pc.text().attr());
}

void WriteLine(std::string_view s) {
  Machine& pc = Pc();
  pc.Sync();
  pc.text().Write(s);
  pc.text().Write("\r\n");
}

std::string ReadLine() {
  Machine& pc = Pc();
  std::string line;
  for (;;) {
    const std::uint8_t c = ReadKey();
    if (c == 0) {
      ReadKey();  // a key without a character: its scan code, ignored
      continue;
    }
    TextScreen& t = pc.text();
    if (c == kEnter) {
      t.Write("\r\n");
      return line;
    }
    if (c == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        EraseEchoed(t);
      }
    } else if (c == kEsc) {
      for (std::size_t i = 0; i < line.size(); ++i) EraseEchoed(t);
      line.clear();
    } else if (c >= 32 && line.size() < kLineMax) {
      line.push_back(static_cast<char>(c));
      t.Put(c);
    }
  }
}

}  // namespace spindrel
