#pragma once

#include <cstdint>
#include <string_view>

#include "screen/text_attribute.h"

// Columns and rows are counted from 1 at the top-left corner.
struct CellPosition {
  int column = 1;
  int row = 1;

  friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

struct ScreenSize {
  int columns = 80;
  int rows = 25;
};

// What the text console asks of whatever shows its cells. A display renders cells and
// the cursor and nothing else: the output rules (wrapping, scrolling, control bytes)
// live in the console, which only ever passes positions inside the window.
// Displays are never deleted through this interface, so its destructor is not virtual:
// a virtual one would bring in operator delete, which the program does without.
class Display {
 public:

  virtual ScreenSize size() const = 0;
  virtual CellPosition cursor() const = 0;
  virtual void set_cursor(CellPosition position) = 0;
  // The colours of the cell at position, as the console starts from them.
  virtual TextAttribute attribute_at(CellPosition position) const = 0;

  // The glyphs go into the cells from position on, all on its row and inside the window;
  // while the column is not known, from the unknown one on, wherever the glyphs go.
  virtual void put_glyphs(CellPosition position, std::string_view glyphs, TextAttribute attribute) = 0;
  // The cells from position to the end of its row become spaces in attribute.
  virtual void clear_row_from(CellPosition position, TextAttribute attribute) = 0;
  virtual void clear_all(TextAttribute attribute) = 0;
  // Every row moves up one; the top row is lost; the new bottom row is spaces in fill.
  virtual void scroll_up(TextAttribute fill) = 0;
  // Rows from row on, count of them, each cleared to attribute from column 1 in turn; a
  // row past the window's bottom is reached by a scroll first, and is the bottom row.
  // The same as scroll_up where due and clear_row_from, row by row, which is what it
  // does unless a display has a quicker way (a body of many empty lines).
  virtual void clear_rows_down(int row, int count, TextAttribute attribute) {
    const int rows = size().rows;
    for (int i = 0; i < count; ++i) {
      int r = row + i;
      if (r > rows) {
        scroll_up(attribute);
        r = rows;
      }
      clear_row_from({1, r}, attribute);
    }
  }
  virtual void ring_bell() = 0;
  // The console has put the cursor in a column of its own choosing (a carriage return,
  // a wrap at the right edge, a move, a clear) rather than one carried over from the
  // start. A display that cannot know the column where its cursor started draws at that
  // unknown column until this is called, and at the console's columns from then on.
  virtual void column_placed() {}
  // Whether the display's columns are the console's: false until column_placed on a
  // display that cannot know where its cursor started. Until then the glyphs wrap where
  // the display's own edge is, which the console cannot tell.
  virtual bool column_known() const { return true; }

  // Hands what was drawn so far to the output, so that text written to standard
  // output next appears after it, with the cursor where the console left it.
  virtual void flush() = 0;

 protected:
  Display() = default;
  Display(const Display&) = default;
  Display& operator=(const Display&) = default;
  ~Display() = default;
};
