#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "screen/display.h"
#include "screen/text_attribute.h"

// The layer through which the program draws: a window of cells with one cursor and one
// current attribute, over a Display. The console keeps no cursor of its own: it reads
// the display's at the start of each operation and sets it at the end.
class TextConsole {
 public:
  explicit TextConsole(Display& display);

  void clear_screen();
  void clear_to_line_end();
  void set_text_colour(uint8_t c);
  void set_background(uint8_t c);
  int current_row() const;
  int current_column() const;
  // The window's width.
  int columns() const { return size_.columns; }
  // Ignored, leaving the cursor where it was, when the position lies outside the window.
  void move_to(int column, int row);
  void set_wrap_advance(int rows);

  void put_byte(uint8_t byte);
  void write_text(std::string_view text);
  // Replaces each %d of format by the next value in decimal, and %% by %.
  void write_formatted(std::string_view format, std::initializer_list<int> values);

  TextAttribute attribute() const { return attribute_; }

 private:
  CellPosition read_cursor() const;
  void apply_output_rules(uint8_t byte, CellPosition& cursor);
  void step_back(CellPosition& cursor) const;
  void draw_glyph(uint8_t byte, CellPosition& cursor);
  void wrap_at_right_edge(CellPosition& cursor);
  void scroll_at_bottom(CellPosition& cursor);

  Display& display_;
  ScreenSize size_;
  TextAttribute attribute_;
  int wrap_advance_ = 1;
};
