/*
 * Encode walks the next grid row by row, and for each cell that differs from shown_ it calls
 * MoveTo and then Put. Both read and update the tracked cursor, colours and underline, so each
 * cell's bytes build on what earlier cells left set. GlyphAsSet says whether a cell can be written
 * with no SGR change at all: Put then skips the colours, and MoveTo can rewrite a short gap
 * instead of moving the cursor.
 */
#include "host/terminal/cell_encoder.h"

#include "host/terminal/cp437.h"

namespace spindrel::terminal {
namespace {

// Cells at most this far apart are joined by writing the ones between again
// when that is shorter than moving the cursor.
constexpr int kMaxRewrite = 4;

// Bytes of c in UTF-8, which MoveTo weighs against the length of a cursor move.
int Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Decimal digits with no leading zeros; the callers pass only positive row, column and distance
// values.
void AppendNumber(std::string& out, int n) {
  if (n >= 10) AppendNumber(out, n / 10);
  out += static_cast<char>('0' + n % 10);
}

}  // namespace

void CellEncoder::Forget() {
  shown_.cells.assign(shown_.cells.size(), Cell{});
  fg_ = kNoColour;
  bg_ = kNoColour;
  underline_ = -1;
  row_ = -1;
  col_ = -1;
}

// A blank matches with the background alone, or as a full block in the current foreground, and an
// upper half also matches as a lower half with the colours swapped; an underline that differs or
// is unknown (-1) never matches.
char32_t CellEncoder::GlyphAsSet(const Cell& cell) const {
  if (static_cast<int>(cell.underline) != underline_) return 0;
  if (cell.ch == U' ' && !cell.underline) {
    if (bg_ == cell.bg) return U' ';
    if (fg_ == cell.bg) return kFullBlock;
    return 0;
  }
  if (cell.ch == kUpperHalf) {
    if (fg_ == cell.fg && bg_ == cell.bg) return kUpperHalf;
    if (fg_ == cell.bg && bg_ == cell.fg) return kLowerHalf;
    return 0;
  }
  return fg_ == cell.fg && bg_ == cell.bg ? cell.ch : 0;
}

void CellEncoder::MoveTo(int row, int col, std::string& out) {
  if (row == row_ && col == col_) return;
  if (row == row_ && col_ >= 0 && col > col_) {
    const int gap = col - col_;
    // A move right as ESC [ C or ESC [ n C; e.g. a gap of 3 costs 4 bytes, so rewriting three
    // single-byte cells (3 bytes) is shorter.
    const int moveBytes = gap == 1 ? 3 : gap < 10 ? 4 : 5;
    if (gap <= kMaxRewrite) {
      int bytes = 0;
      // Stops at the first cell that cannot be drawn with the colours as set, since rewriting it
      // would change colours.
      for (int c = col_; c < col && bytes >= 0; ++c) {
        const char32_t g = GlyphAsSet(shown_.at(row, c));
        bytes = g == 0 ? -1 : bytes + Utf8Length(g);
      }
      if (bytes >= 0 && bytes < moveBytes) {
        for (int c = col_; c < col; ++c) AppendUtf8(out, GlyphAsSet(shown_.at(row, c)));
        col_ = col;
        return;
      }
    }
  }
  // The shortest of: the absolute position (CUP); or from where the cursor
  // is, down by line feeds (autowrap and output processing are off: a line
  // feed only moves down, and never from the last row here) or up, then
  // across by backspaces or a cursor move.
  std::string best = "\x1b[";
  // CUP defaults to row 1, column 1, so ESC [ H alone reaches the top-left corner.
  if (row > 0 || col > 0) AppendNumber(best, row + 1);
  if (col > 0) {
    best += ';';
    AppendNumber(best, col + 1);
  }
  best += 'H';
  if (row_ >= 0 && col_ >= 0) {
    std::string rel;
    const int down = row - row_;
    if (down > 0 && down <= 3) {
      rel.append(static_cast<std::size_t>(down), '\n');
    } else if (down != 0) {
      rel += "\x1b[";
      AppendNumber(rel, down > 0 ? down : -down);
      rel += down > 0 ? 'B' : 'A';
    }
    const int across = col - col_;
    if (across < 0 && across >= -3) {
      rel.append(static_cast<std::size_t>(-across), '\b');
    } else if (across != 0) {
      rel += "\x1b[";
      if (across != 1 && across != -1) AppendNumber(rel, across > 0 ? across : -across);
      rel += across > 0 ? 'C' : 'D';
    }
    // A carriage return reaches column 0 on this row in one byte, and with a line feed on the next
    // row in two.
    if (col == 0 && down == 0) rel = "\r";
    if (col == 0 && down == 1) rel = "\r\n";
    if (rel.size() < best.size()) best = rel;
  }
  out += best;
  row_ = row;
  col_ = col;
}

void CellEncoder::Put(const Cell& cell, ColourMode mode, std::string& out) {
  char32_t glyph = GlyphAsSet(cell);
  if (glyph == 0) {
    // The way of drawing the cell that sets the fewest colours.
    TermColour fg = cell.fg;
    TermColour bg = cell.bg;
    glyph = cell.ch;
    // A blank keeps whatever foreground is set; when that foreground already is the wanted colour,
    // a full block avoids setting the background.
    if (cell.ch == U' ' && !cell.underline) {
      fg = fg_;  // left as it is
      if (bg_ != cell.bg && fg_ == cell.bg) {
        glyph = kFullBlock;
        bg = bg_;
        fg = cell.bg;
      }
    } else if (cell.ch == kUpperHalf && (fg_ == cell.bg || bg_ == cell.fg) && fg_ != cell.fg && bg_ != cell.bg) {
      // One of the two colours is already in the swapped place, so the lower half form sets at
      // most the other one.
      glyph = kLowerHalf;
      fg = cell.bg;
      bg = cell.fg;
    }
    out += "\x1b[";
    bool first = true;
    auto next = [&]() {
      if (!first) out += ';';
      first = false;
    };
    if (static_cast<int>(cell.underline) != underline_) {
      next();
      out += cell.underline ? "4" : "24";
      underline_ = cell.underline ? 1 : 0;
    }
    // kNoColour comes only from a blank whose foreground is not yet known, and it leaves the
    // foreground unset.
    if (fg != fg_ && fg != kNoColour) {
      next();
      AppendSgrColour(out, fg, mode, false);
      fg_ = fg;
    }
    if (bg != bg_) {
      next();
      AppendSgrColour(out, bg, mode, true);
      bg_ = bg;
    }
    out += 'm';
  }
  AppendUtf8(out, glyph);
}

void CellEncoder::Encode(const CellGrid& next, ColourMode mode, std::string& out) {
  // After a size change every shown cell has ch 0, so every cell of the next grid is written.
  if (shown_.cols != next.cols || shown_.rows != next.rows) {
    shown_.Resize(next.cols, next.rows);
    row_ = -1;
    col_ = -1;
  }
  for (int row = 0; row < next.rows; ++row) {
    for (int col = 0; col < next.cols; ++col) {
      const Cell& want = next.at(row, col);
      Cell& have = shown_.at(row, col);
      if (want == have) continue;
      MoveTo(row, col, out);
      Put(want, mode, out);
      have = want;
      // Past the last column the cursor is marked unknown, so the next move uses CUP.
      col_ = col + 1 < next.cols ? col + 1 : -1;
    }
  }
}

}  // namespace spindrel::terminal
