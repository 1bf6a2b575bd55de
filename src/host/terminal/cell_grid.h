// What a terminal shows, cell by cell: a character with its two colours and
// an underline. Mode 13h is drawn in upper half blocks (U+2580), the
// foreground the upper point and the background the lower, so that a cell
// shows two points of the picture; a cell whose two points are alike is a
// space of that colour. The encoder may draw a cell another way that looks
// the same (a lower half block with the colours swapped); cells are compared
// in this one form.
#pragma once

#include <vector>

#include "host/terminal/colours.h"

namespace spindrel::terminal {

inline constexpr char32_t kUpperHalf = U'\u2580';
inline constexpr char32_t kLowerHalf = U'\u2584';
inline constexpr char32_t kFullBlock = U'\u2588';

struct Cell {
  char32_t ch = 0;  // 0: not known (never drawn)
  TermColour fg = 0;
  TermColour bg = 0;
  bool underline = false;
  bool operator==(const Cell&) const = default;
};

// A cell of the picture: `top` over `bottom`.
inline Cell HalfBlock(TermColour top, TermColour bottom) {
  if (top == bottom) return Cell{U' ', top, top, false};
  return Cell{kUpperHalf, top, bottom, false};
}

struct CellGrid {
  int cols = 0;
  int rows = 0;
  std::vector<Cell> cells;  // row by row

  void Resize(int c, int r) {
    cols = c;
    rows = r;
    cells.assign(static_cast<std::size_t>(c) * static_cast<std::size_t>(r), Cell{});
  }
  Cell& at(int row, int col) { return cells[static_cast<std::size_t>(row * cols + col)]; }
  const Cell& at(int row, int col) const { return cells[static_cast<std::size_t>(row * cols + col)]; }
};

}  // namespace spindrel::terminal
