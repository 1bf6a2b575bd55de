// The picture of the terminal host for docs/terminal.png: the demo's own
// sequencer (src/main.cpp) with this entry, played on the virtual clock into
// a terminal emulator (libvterm, 100 x 30 cells, 24-bit colour) until the
// stop time, and the terminal's screen drawn as a PNG: 8 x 16 points a cell,
// half blocks as two colours, characters in the console font. Nothing in it
// depends on the machine that makes it.
//
//   spindrel_terminal_shot OUT.png [OPTION]...   (the program's options; --until ends it)
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/cli/options.h"
#include "app/director.h"
#include "app/files/console_font.h"
#include "app/record/png_writer.h"
#include "app/run.h"
#include "app/session.h"
#include "host/terminal/cp437.h"
#include "host/terminal/terminal_host.h"
#include "tests/support/fake_terminal.h"

namespace spindrel::app {
namespace {

constexpr int kCols = 100;
constexpr int kRows = 30;

// The console font's glyph for a character the host writes in text mode.
const std::uint8_t* GlyphOf(char32_t c, const Font8x16& font) {
  for (int code = 0; code < 256; ++code) {
    if (terminal::Cp437ToUnicode(static_cast<std::uint8_t>(code)) == c) {
      return font.data() + static_cast<std::size_t>(code) * 16;
    }
  }
  return font.data() + static_cast<std::size_t>('?') * 16;
}

std::uint32_t Argb(terminal::TermColour c) { return 0xFF000000u | (c & 0xFFFFFFu); }

}  // namespace

int RunProgram(int argc, char** argv, DemoProc demo, DemoProc /*reset*/) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.png [OPTION]...\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  Options options;
  std::string error;
  if (!ParseCommandLine(argc - 1, argv + 1, options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  Font8x16 font{};
  if (!LoadSystemFont(options.fontPath, font, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  testing::FakeTerminal term(kCols, kRows);
  terminal::TerminalConfig config;
  config.colours = terminal::ColourMode::kTrue;
  terminal::TerminalHost host(std::make_unique<testing::FakeTerminalIo>(term), config);
  Director director(host, options, nullptr);
  SessionSetup setup;
  setup.font = &font;
  PlaySession(director, host, options, setup, demo);

  const terminal::CellGrid grid = term.screen().Grid(terminal::ColourMode::kTrue);
  const int w = kCols * 8;
  const int h = kRows * 16;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const terminal::Cell& cell = grid.at(r, c);
      const std::uint8_t* glyph = cell.ch == terminal::kUpperHalf || cell.ch == U' ' ? nullptr : GlyphOf(cell.ch, font);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          bool fore = false;
          if (cell.ch == terminal::kUpperHalf) {
            fore = y < 8;
          } else if (glyph != nullptr) {
            fore = (glyph[y] & (0x80 >> x)) != 0;
          }
          if (cell.underline && y >= 14) fore = true;
          pixels[static_cast<std::size_t>((r * 16 + y) * w + c * 8 + x)] = Argb(fore ? cell.fg : cell.bg);
        }
      }
    }
  }
  const std::vector<std::uint8_t> png = EncodePngRgb(w, h, pixels.data());
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return file ? 0 : 1;
}

}  // namespace spindrel::app
