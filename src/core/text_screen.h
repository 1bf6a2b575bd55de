// The 80 x 25 colour text screen: a character and an attribute per cell, and
// a cursor. Writing runs like the BIOS teletype: line ends, scrolling.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace spindrel {

struct TextCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
};

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  void Clear(std::uint8_t attr);
  // Writes one character at the cursor, with CR, LF and BS handled.
  void Put(std::uint8_t ch);
  void Write(std::string_view s) {
    for (char c : s) Put(static_cast<std::uint8_t>(c));
  }
  const TextCell& cell(int row, int col) const { return cells_[row * kColumns + col]; }
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  void SetCursor(int row, int col) {
    row_ = row;
    col_ = col;
  }
  std::uint8_t attr() const { return attr_; }
  void SetAttr(std::uint8_t attr) { attr_ = attr; }
  // The 25 lines with trailing blanks removed, each ended by '\n'.
  std::string AsText() const;

 private:
  void Scroll();
  std::array<TextCell, kColumns * kRows> cells_{};
  int row_ = 0;
  int col_ = 0;
  std::uint8_t attr_ = 0x07;
};

}  // namespace spindrel
