#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "layout/band.h"

// A band row once the setter is done with it: its cells from column 1, a byte a cell
// (' ' for a blank), up to the last one that holds something.
struct SetRow {
  std::string_view cells;
  // The cells before the line's own on its first row (the first row's indent), which the
  // caller put there itself; 0 on every other row.
  int start = 0;
  // A glyph was set in one of those cells since (an overstrike at the row's start).
  bool start_overwritten = false;
  // The row is the line's last.
  bool ends_line = false;
  // The row folded at its edge inside a word: no blank to fold at.
  bool word_broken = false;
};

// Where the rows go: each row once it is done, and each bell where it rings.
class RowSink {
 public:
  virtual void take_row(const SetRow& row) = 0;
  virtual void ring() = 0;

 protected:
  ~RowSink() = default;
};

// Sets the lines of a body on band rows of a given width as a reader sees them, and as
// a typesetter folds them:
// - Each byte steps the cursor as column_step.h says; a glyph is set in the cell under
//   it; a bell rings where it comes.
// - A row that a glyph would pass folds after its last blank, where one stands after
//   the row's first text and past the blanks a fold began it with, and at the edge
//   where none does (a word longer than the row): fold.h. The rows a line folds onto
//   begin with its leading blanks where those take at most half a row.
// - Spaces that reach past the edge are dropped, the cursor waiting there as a
//   terminal's does (a backspace then goes to the column before the last), and so are
//   spaces that would begin a folded row: no row is left holding only blanks.
// - An attribution (a line whose text begins with "--" or "~") that its leading blanks
//   push past the edge is set flush right where its text fits the row, read as it
//   stands (a backspace overstrikes the cell before); other lines keep their blanks
//   and fold under them.
// The setter holds a row and the text of one attribution, and asks nothing of an
// allocator.
class RowSetter {
 public:
  RowSetter(int width, RowSink& sink);

  // A new line, whose first row begins with indent cells that are not the line's own.
  void start_line(int indent);
  void put(std::string_view bytes);  // bytes of the line, no line feed among them
  void put_byte(uint8_t byte);
  // The line's last row goes to the sink; the next line is started with start_line.
  void end_line();

 private:
  struct Row {
    char cells[kBandColumns];
    int start = 0;            // the cells before the line's own (the first row's indent)
    int written = 0;          // the cells from column 1 that hold something
    bool start_overwritten = false;
    int cursor = 1;           // 1 to the width + 1, where it waits past the edge
    size_t fixed = 0;         // the blanks a fold began the row with
    int line_indent = -1;     // the blanks that began the line's first row, once it folds
    bool after_fold = false;  // the row holds only its fold's blanks: spaces are dropped
    int spaces_past_edge = 0; // spaces dropped past the edge since the last glyph
    bool weighed = false;     // the line's leading blanks were weighed: not again
  };
  // An attribution's text, held back once its leading blanks push it past the edge,
  // until it is known whether it fits the row by itself.
  struct HeldText {
    bool holding = false;
    int leading = 0;  // the line's leading blanks, on its first row
    char cells[kBandColumns];
    int written = 0;  // the cells that hold something
    int cursor = 0;   // where the next byte goes, from 0
  };

  void clear_row();
  void put_run(const char* bytes, size_t count);
  void set_glyph(uint8_t glyph);
  void hand_on(size_t cells, bool ends_line, bool word_broken);
  void fold(bool at_edge);
  bool may_hold_text() const;
  void hold_text();
  void hold_space();
  void hold_byte(uint8_t byte);
  bool may_be_attribution() const;
  void set_flush_right();
  void let_text_go();

  int width_;
  RowSink& sink_;
  Row row_;
  HeldText held_;
};

// How far one line reaches across the full band, as the setter would set it without
// folding: the first row starts after the first row's indent; a tab, a backspace, a
// carriage return and a bell step as column_step.h says; every other byte takes one.
struct LineReach {
  int columns = 0;        // the widest point reached
  size_t first_over = 0;  // the index of the first byte that passes the band's edge
  bool fits = true;
};

LineReach measure_line(std::string_view line, bool first_row);
