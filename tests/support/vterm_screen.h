// A real terminal emulator (libvterm) for the terminal host's tests: it reads
// the bytes the host writes, answers its queries as a terminal does, and
// gives its cells back in the form the host compares them (cell_grid.h): a
// picture cell as an upper half block, foreground over background, a blank
// as a space of its background.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

#include "host/terminal/cell_grid.h"
#include "host/terminal/colours.h"

namespace spindrel::testing {

class VtermScreen {
 public:
  VtermScreen(int cols, int rows) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vt_, &VtermScreen::Output, this);
    // libvterm keeps the table, not a copy.
    callbacks_.settermprop = &VtermScreen::TermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
  }
  ~VtermScreen() { vterm_free(vt_); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // Feeds `bytes` in reads of at most `chunk` bytes (0: one read), cut
  // anywhere (inside escape sequences too) but never inside a UTF-8
  // character: libvterm 0.1.4 loses a character cut after plain text in the
  // same read, which terminals do not.
  void FeedInChunks(std::string_view bytes, std::size_t chunk) {
    if (chunk == 0) chunk = bytes.size();
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t end = std::min(bytes.size(), at + chunk);
      while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) ++end;
      Feed(bytes.substr(at, end - at));
      at = end;
    }
  }
  void Resize(int cols, int rows) { vterm_set_size(vt_, rows, cols); }
  int cols() const {
    int rows = 0, cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    return cols;
  }
  int rows() const {
    int rows = 0, cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    return rows;
  }

  // What the terminal said back since the last call.
  std::string TakeAnswers() {
    std::string out;
    out.swap(answers_);
    return out;
  }

  bool cursorVisible() const { return cursorVisible_; }
  bool altScreen() const { return altScreen_; }

  // A colour as the host gives it in `mode` (kNoColour for the terminal's
  // default colour).
  static terminal::TermColour ColourOf(const VTermColor& c, terminal::ColourMode mode) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return terminal::kNoColour;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    const terminal::TermColour rgb = static_cast<terminal::TermColour>(c.rgb.red) << 16 |
                                     static_cast<terminal::TermColour>(c.rgb.green) << 8 | c.rgb.blue;
    return mode == terminal::ColourMode::kTrue ? rgb : rgb | 0x80000000u;  // marked: not what the mode sends
  }

  terminal::Cell CellAt(int row, int col, terminal::ColourMode mode) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    terminal::Cell out;
    out.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    out.fg = ColourOf(c.fg, mode);
    out.bg = ColourOf(c.bg, mode);
    out.underline = c.attrs.underline != 0;
    if (c.attrs.reverse) std::swap(out.fg, out.bg);
    if (out.ch == terminal::kLowerHalf) {
      out.ch = terminal::kUpperHalf;
      std::swap(out.fg, out.bg);
    } else if (out.ch == terminal::kFullBlock && !out.underline) {
      out.ch = U' ';
      out.bg = out.fg;
    }
    if (out.ch == terminal::kUpperHalf && out.fg == out.bg) out.ch = U' ';
    if (out.ch == U' ' && !out.underline) out.fg = out.bg;
    return out;
  }

  terminal::CellGrid Grid(terminal::ColourMode mode) const {
    terminal::CellGrid g;
    g.Resize(cols(), rows());
    for (int r = 0; r < g.rows; ++r) {
      for (int c = 0; c < g.cols; ++c) g.at(r, c) = CellAt(r, c, mode);
    }
    return g;
  }

 private:
  static void Output(const char* s, size_t len, void* user) {
    static_cast<VtermScreen*>(user)->answers_.append(s, len);
  }
  static int TermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = val->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = val->boolean != 0;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  std::string answers_;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
};

}  // namespace spindrel::testing
