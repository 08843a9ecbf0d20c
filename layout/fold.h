#pragma once

#include <cstddef>
#include <string_view>

// Where a row of the band folds when a glyph would pass its edge, as a typesetter folds
// it: after the row's last blank, where one stands after its first cell, past the blanks
// a fold began the row with and after the row's first text, so that the word after that
// blank moves down whole; and at the edge where the row has no such blank (a word longer
// than the row). The row setter folds by it.
struct RowFold {
  size_t keep = 0;  // the cells that stay on the row; those after them move down
  int indent = 0;   // the blanks the next row begins with
};

// The blanks each row that a line folds onto begins with: the line's leading blanks,
// where they take at most half of a row of width cells; else none.
int repeated_indent(int line_indent, size_t width);

// cells: the row as it stands, a byte a cell (' ' for a blank), from its first cell up
// to its edge or to the last cell that a glyph would not pass it from (a tab's 8 blanks
// may not fit). width: the row's. fixed: the blanks that a fold began the row with.
// line_indent: the blanks that began the line's first row.
RowFold fold_row(std::string_view cells, size_t width, size_t fixed, int line_indent);
