// The machine's display as terminal cells. Mode 13h: the largest 4:3
// picture that fits, centred on black, in half blocks, each half the
// average of the points it covers (80 x 24 cells show 64 x 24 cells, 64 x 48
// points; 160 x 60 show all of them, 160 x 120 points). Text mode: the 80 x
// 25 characters as the terminal's own (code page 437 in Unicode) with the
// DAC's colours, centred when the terminal is larger; a smaller terminal
// shows the left columns and the rows around the cursor. The cursor, as the
// adapter blinks it (8 refreshes on, 8 off), is an underline.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/machine.h"
#include "host/terminal/cell_grid.h"
#include "host/terminal/colours.h"
#include "picture/frame_converter.h"
#include "picture/layout.h"

namespace spindrel::terminal {

class CellPicture {
 public:
  CellPicture();

  // The terminal's size in cells and its colours; a change makes the next
  // picture anew.
  void SetSize(int cols, int rows);
  void SetColours(ColourMode mode);
  // The next picture is made anew (the terminal's screen was lost).
  void Invalidate() { stale_ = true; }
  ColourMode colours() const { return colours_; }
  int cols() const { return cols_; }
  int rows() const { return rows_; }

  // Makes `grid` the display as it stands; false (and `grid` untouched) when
  // it is what was made last.
  bool Make(const Machine& machine, CellGrid& grid);

  // Where mode 13h goes, in cells; the text screen's first row and column
  // shown and the cell they go to.
  picture::Rect PictureArea() const;
  struct TextView {
    int firstRow = 0, firstCol = 0;  // of the text screen
    int top = 0, left = 0;           // the cell it goes to
    int rows = 0, cols = 0;          // how much of it shows
  };
  TextView TextArea(int cursorRow) const;

 private:
  void MakePicture(const Machine& machine, CellGrid& grid);
  void MakeText(const Machine& machine, bool cursorOn, CellGrid& grid);
  void Blank(CellGrid& grid) const;

  int cols_ = 0;
  int rows_ = 0;
  ColourMode colours_ = ColourMode::kTrue;
  bool stale_ = true;  // the next Make makes the picture whatever the display

  picture::FrameConverter converter_;
  std::vector<std::uint32_t> argb_;  // mode 13h as 320 x 200 ARGB

  // What the last text-mode picture was made from.
  VideoMode mode_ = VideoMode::kText;
  TextScreen text_;
  DacTable dac_{};
  bool cursorOn_ = false;
};

}  // namespace spindrel::terminal
