/*
 * Keeps the cells row by row in one array with a cursor, and writes like a teletype, scrolling
 * when the cursor passes the last row.
 */
#include "core/text_screen.h"

#include <algorithm>

namespace spindrel {

void TextScreen::Clear(std::uint8_t attr) {
  attr_ = attr;
  cells_.fill(TextCell{' ', attr});
  row_ = 0;
  col_ = 0;
}

void TextScreen::Scroll() {
  // Moves rows 1 to 24 up one; the freed bottom row is blanked in the current attribute.
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), TextCell{' ', attr_});
  row_ = kRows - 1;
}

void TextScreen::Put(std::uint8_t ch) {
  switch (ch) {
    case '\r': col_ = 0; return;
    case '\n':
      if (++row_ == kRows) Scroll();
      return;
    case '\b':
      if (col_ > 0) --col_;
      return;
    case 7:  // bell
      return;
    default: break;
  }
  cells_[row_ * kColumns + col_] = TextCell{ch, attr_};
  // Past column 79 the cursor wraps to the next row's start.
  if (++col_ == kColumns) {
    col_ = 0;
    if (++row_ == kRows) Scroll();
  }
}

std::string TextScreen::AsText() const {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    std::string line;
    for (int c = 0; c < kColumns; ++c) line.push_back(static_cast<char>(cell(r, c).ch));
    // An all-blank line gives npos, and npos + 1 is 0, so the line empties.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace spindrel
