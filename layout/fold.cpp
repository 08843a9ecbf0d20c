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
  // Past the row's first text: blanks that an overstrike left before it are no place to
  // fold at either, or the row would hold only blanks.
  const size_t text = std::min(cells.find_first_not_of(' ', fixed), cells.size());
  const size_t first = std::max<size_t>({1, fixed, text + 1});
  for (size_t i = cells.size(); i-- > first;) {
    if (cells[i] == ' ') {
      fold.keep = i + 1;
      break;
    }
  }
  return fold;
}
