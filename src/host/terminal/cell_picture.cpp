/*
 * Make rebuilds the grid only when something visible changed: the converter reports changes in
 * mode 13h, while in text mode the stored text, DAC and cursor state are compared. Mode 13h is
 * converted to a 320×200 ARGB image, and the two halves of each cell in the centred, aspect-fitted
 * area are averaged into a half block. Text mode maps each character through CP437 and its colours
 * through the first 16 DAC entries. SetSize and SetColours only mark the picture stale, so the
 * next Make rebuilds it in full.
 */
#include "host/terminal/cell_picture.h"

#include <algorithm>

#include "host/terminal/cp437.h"
#include "picture/capture.h"

namespace spindrel::terminal {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Entry index takes DAC bytes 3×index to 3×index+2 (red, green, blue), each passed through
// Expand6.
TermColour DacTermColour(const DacTable& dac, int index, ColourMode mode) {
  const std::size_t at = static_cast<std::size_t>(index) * 3;
  return ToTermColour(picture::Expand6(dac[at]), picture::Expand6(dac[at + 1]), picture::Expand6(dac[at + 2]), mode);
}

// An average to the DAC's own precision (6 bits), as 8 bits: a colour that
// drifts by less than the DAC's step leaves the cell alone.
std::uint32_t Dac6(std::uint32_t v) { return picture::Expand6(static_cast<std::uint8_t>((v * 63 + 127) / 255)); }

}  // namespace

CellPicture::CellPicture() : argb_(static_cast<std::size_t>(kWidth * kHeight)) {}

void CellPicture::SetSize(int cols, int rows) {
  if (cols == cols_ && rows == rows_) return;
  cols_ = std::max(cols, 0);
  rows_ = std::max(rows, 0);
  stale_ = true;
}

void CellPicture::SetColours(ColourMode mode) {
  if (mode == colours_) return;
  colours_ = mode;
  stale_ = true;
}

picture::Rect CellPicture::PictureArea() const {
  // Fitted in points, two to a cell's height.
  const picture::Rect fit = picture::FitPicture(kWidth, kHeight, picture::Aspect::kCrt, cols_, rows_ * 2);
  picture::Rect r;
  r.w = fit.w;
  // Points back to cells, rounding up: 81 points high take 41 rows, but never more rows than the
  // terminal has.
  r.h = std::min(rows_, (fit.h + 1) / 2);
  // Centred by integer division: e.g. 5 spare columns put 2 on the left and 3 on the right.
  r.x = (cols_ - r.w) / 2;
  r.y = (rows_ - r.h) / 2;
  return r;
}

CellPicture::TextView CellPicture::TextArea(int cursorRow) const {
  TextView v;
  v.cols = std::min(cols_, TextScreen::kColumns);
  v.left = (cols_ - v.cols) / 2;
  v.rows = std::min(rows_, TextScreen::kRows);
  v.top = (rows_ - v.rows) / 2;
  // A short terminal shows the rows around the cursor, as a terminal scrolls.
  v.firstRow = std::clamp(cursorRow - v.rows + 1, 0, TextScreen::kRows - v.rows);
  return v;
}

bool CellPicture::Make(const Machine& machine, CellGrid& grid) {
  const bool cursorOn = picture::CursorShown(machine);
  const bool sameMode = machine.mode() == mode_;
  // A stale picture or a new mode always rebuilds; otherwise each mode has its own test for a
  // change.
  if (!stale_ && sameMode) {
    if (machine.mode() == VideoMode::kMode13h) {
      if (!converter_.Changed(machine, false)) return false;
    } else if (cursorOn == cursorOn_ && machine.dac() == dac_ && picture::SameText(machine.text(), text_)) {
      return false;
    }
  }
  stale_ = false;
  mode_ = machine.mode();
  // The grid is resized only when its size differs from the terminal's; Blank then fills every
  // cell anyway.
  if (grid.cols != cols_ || grid.rows != rows_) grid.Resize(cols_, rows_);
  if (mode_ == VideoMode::kMode13h) {
    MakePicture(machine, grid);
  } else {
    MakeText(machine, cursorOn, grid);
  }
  return true;
}

void CellPicture::Blank(CellGrid& grid) const {
  const TermColour black = ToTermColour(0, 0, 0, colours_);
  std::fill(grid.cells.begin(), grid.cells.end(), Cell{U' ', black, black, false});
}

void CellPicture::MakePicture(const Machine& machine, CellGrid& grid) {
  converter_.Convert(machine, false, argb_.data(), kWidth);
  Blank(grid);
  const picture::Rect area = PictureArea();
  if (area.w <= 0 || area.h <= 0) return;
  // The points each cell's column and half covers.
  const int halves = area.h * 2;
  std::vector<int> ys(static_cast<std::size_t>(halves) + 1);
  // Point rows for each half-cell: 100 halves over 200 points give two points each, and uneven
  // counts spread the spare points through truncation.
  for (int j = 0; j <= halves; ++j) ys[static_cast<std::size_t>(j)] = j * kHeight / halves;
  // A span covers at least one point and never passes the image edge, so the average never divides
  // by zero.
  auto span = [](int from, int to, int limit) { return std::pair{from, std::min(limit, std::max(to, from + 1))}; };
  auto average = [&](int col, int half) {
    const auto [x0, x1] = span(col * kWidth / area.w, (col + 1) * kWidth / area.w, kWidth);
    const auto [y0, y1] = span(ys[static_cast<std::size_t>(half)], ys[static_cast<std::size_t>(half) + 1], kHeight);
    std::uint32_t r = 0, g = 0, b = 0;
    for (int y = y0; y < y1; ++y) {
      const std::uint32_t* row = argb_.data() + y * kWidth;
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t p = row[x];
        r += (p >> 16) & 0xFF;
        g += (p >> 8) & 0xFF;
        b += p & 0xFF;
      }
    }
    const auto n = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
    // Adding n/2 before dividing rounds the sum to the nearest value.
    return ToTermColour(Dac6((r + n / 2) / n), Dac6((g + n / 2) / n), Dac6((b + n / 2) / n), colours_);
  };
  for (int row = 0; row < area.h; ++row) {
    for (int col = 0; col < area.w; ++col) {
      grid.at(area.y + row, area.x + col) = HalfBlock(average(col, row * 2), average(col, row * 2 + 1));
    }
  }
}

void CellPicture::MakeText(const Machine& machine, bool cursorOn, CellGrid& grid) {
  text_ = machine.text();
  dac_ = machine.dac();
  cursorOn_ = cursorOn;
  Blank(grid);
  std::array<TermColour, 16> colours{};
  for (int i = 0; i < 16; ++i) colours[static_cast<std::size_t>(i)] = DacTermColour(dac_, i, colours_);
  const TextView view = TextArea(text_.cursorRow());
  for (int r = 0; r < view.rows; ++r) {
    for (int c = 0; c < view.cols; ++c) {
      const int row = view.firstRow + r;
      const int col = view.firstCol + c;
      const TextCell& t = text_.cell(row, col);
      Cell& out = grid.at(view.top + r, view.left + c);
      out.ch = Cp437ToUnicode(t.ch);
      out.fg = colours[t.attr & 0x0F];
      // Only three attribute bits choose the background, so the top bit never brightens it.
      out.bg = colours[(t.attr >> 4) & 0x07];
      out.underline = cursorOn && row == text_.cursorRow() && col == text_.cursorCol();
      if (out.ch == U' ' && !out.underline) out.fg = out.bg;  // one form for a blank
    }
  }
}

}  // namespace spindrel::terminal
