/*
 * Finds a row's break by scanning back for its last usable blank.
 */
#include "layout/fold.h"

#include <algorithm>

int repeated_indent(int line_indent, size_t width) {
  const int blanks = std::max(line_indent, 0);
  return 2 * static_cast<size_t>(blanks) <= width ? blanks : 0;
}

RowFold fold_row(std::string_view cells, size_t width, size_t fixed, int line_indent) {
  RowFold fold;
  fold.keep = cells.size();
  fold.indent = repeated_indent(line_indent, width);
  const size_t first = std::max<size_t>(1, fixed);
  // Going below fixed could break inside the repeated indent, moving the same word down again
  // without progress.
  for (size_t i = cells.size(); i-- > first;) {
    if (cells[i] == ' ') {
      fold.keep = i + 1;
      break;
    }
  }
  return fold;
}
