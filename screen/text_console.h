#pragma once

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
//              start of the next row, and any cursor move (BS, CR, LF) cancels the wait.
//              Where the display does not know its column yet, the glyphs go on past
//              the edge and the display's own wrap places them.
// The console holds no text: where a row folds at a word is the quote screen's to set.
class TextConsole {
 public:
  enum class EdgeMode { wrap, fold };

  explicit TextConsole(Display& display);

  void clear_screen();
  void clear_to_line_end();
  // Count times a carriage return, a line feed and clear_to_line_end.
  void start_rows(int count);
  void set_text_colour(uint8_t c);
  void set_background(uint8_t c);
  int current_row();
  int current_column();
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

  TextAttribute attribute() const { return attribute_; }

 private:
  CellPosition begin();
  void end(CellPosition cursor);
  void apply_output_rules(uint8_t byte, CellPosition& cursor);
  void apply_control(uint8_t byte, CellPosition& cursor);
  void draw_glyph(uint8_t byte, CellPosition& cursor);
  void start_row(CellPosition& cursor);
  void wrap_at_right_edge(CellPosition& cursor);
  void scroll_at_bottom(CellPosition& cursor);
  bool at_phantom(CellPosition cursor) const { return cursor.column > size_.columns; }

  Display& display_;
  ScreenSize size_;
  TextAttribute attribute_;
  int wrap_advance_ = 1;
  EdgeMode edge_mode_ = EdgeMode::wrap;
  // Where the console left the cursor, with the phantom column, which the display's
  // cursor cannot show; void once anything else moves that cursor.
  CellPosition left_at_{0, 0};
  CellPosition shown_at_{0, 0};
};
