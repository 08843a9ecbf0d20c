#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "screen/display.h"
#include "screen/text_attribute.h"

// The layer through which the program draws: a window of cells with one cursor and one
// current attribute, over a Display. The console keeps no cursor of its own: it reads
// the display's at the start of each operation and sets it at the end.
//
// What a glyph does at the window's right edge is decided here alone, by the edge mode:
//   wrap       past the edge the cursor returns to the first column and moves down by the
//              wrap advance (with an advance of 0 the next glyph overwrites the row's
//              start), at once, as the PC console does;
//   fold       as a terminal wraps: after a glyph in the last column the cursor waits
//              on a phantom column past the edge; the next glyph first goes to the
//              start of the next row, and any cursor move (BS, CR, LF) cancels the wait;
//   fold_band  as fold, onto a row painted in the current attribute first, and at a
//              word's start: a row folds after its last space, where it has one after
//              its first cell (and besides the blanks a fold repeated), and otherwise
//              at the edge. A folded row repeats the line's leading blanks where they
//              leave at least half the row. Spaces that would start a folded row are
//              dropped.
class TextConsole {
 public:
  enum class EdgeMode { wrap, fold, fold_band };

  explicit TextConsole(Display& display);

  void clear_screen();
  void clear_to_line_end();
  void set_text_colour(uint8_t c);
  void set_background(uint8_t c);
  int current_row();
  // The window's width.
  int columns() const { return size_.columns; }
  // Ignored, leaving the cursor where it was, when the position lies outside the window.
  void move_to(int column, int row);
  void set_wrap_advance(int rows);
  void set_edge_mode(EdgeMode mode);

  void put_byte(uint8_t byte);
  void write_text(std::string_view text);
  // Replaces each %d of format by the next value in decimal, and %% by %.
  void write_formatted(std::string_view format, std::initializer_list<int> values);
  // Draws the word that fold_band holds back until it knows whether the word fits.
  void settle();

  TextAttribute attribute() const { return attribute_; }

 private:
  // The glyphs of a word not drawn yet, from its first cell on; the cursor stands past
  // its last one.
  struct HeldWord {
    CellPosition start;
    TextAttribute attribute;
    size_t length = 0;
    std::array<char, 256> glyphs;
  };
  // The row the cursor is on, as fold_band needs to know it.
  struct BandRow {
    // A space stands after the row's first cell, the blanks a fold repeated apart: the
    // row may fold after it.
    bool can_fold = false;
    bool counting_indent = true;
    int line_indent = 0;       // the leading blanks of the line's first row
  };

  CellPosition begin();
  void end(CellPosition cursor);
  void apply_output_rules(uint8_t byte, CellPosition& cursor);
  void apply_control(uint8_t byte, CellPosition& cursor);
  void draw_glyph(uint8_t byte, CellPosition& cursor);
  void draw_band_glyph(uint8_t byte, CellPosition& cursor);
  void draw_held_word();
  void start_row(CellPosition& cursor);
  void start_line();
  void wrap_at_right_edge(CellPosition& cursor);
  void scroll_at_bottom(CellPosition& cursor);
  bool at_phantom(CellPosition cursor) const { return cursor.column > size_.columns; }

  Display& display_;
  ScreenSize size_;
  TextAttribute attribute_;
  int wrap_advance_ = 1;
  EdgeMode edge_mode_ = EdgeMode::wrap;
  // Where the console left the cursor, with the phantom column and a held word, which
  // the display's cursor cannot show; void once anything else moves that cursor.
  CellPosition left_at_{0, 0};
  CellPosition shown_at_{0, 0};
  HeldWord held_;
  BandRow row_;
  bool after_fold_ = false;  // the row was folded onto and holds only its blanks so far
};
