// Turns what the terminal shows into the next picture with as few bytes as
// it can: it keeps the terminal's cells, colours and cursor, writes only
// the cells that differ, sets only the colours that change (choosing for a
// picture cell between an upper and a lower half block, or a space and a
// full block, whichever keeps the colours already set) and moves the cursor
// only over cells it leaves alone (or writes a few of them again where that
// is shorter than the move). Autowrap is off while the program plays, so a
// cell written in the last column leaves the cursor there.
#pragma once

#include <string>

#include "host/terminal/cell_grid.h"
#include "host/terminal/colours.h"

namespace spindrel::terminal {

class CellEncoder {
 public:
  // Nothing of what the terminal shows is known (a new screen, a new size,
  // back from a stop, other colours): the next picture writes every cell.
  void Forget();

  // Appends to `out` what turns the terminal's cells into `next`; nothing
  // when they are the same.
  void Encode(const CellGrid& next, ColourMode mode, std::string& out);

  const CellGrid& shown() const { return shown_; }

 private:
  void MoveTo(int row, int col, std::string& out);
  void Put(const Cell& cell, ColourMode mode, std::string& out);
  // The glyph that draws `cell` with the colours now set, or 0.
  char32_t GlyphAsSet(const Cell& cell) const;

  CellGrid shown_;
  TermColour fg_ = kNoColour;
  TermColour bg_ = kNoColour;
  int underline_ = -1;  // -1: not known
  int row_ = -1;        // the cursor; -1: not known
  int col_ = -1;
};

}  // namespace spindrel::terminal
