#include "layout/fold.h"

#include <algorithm>

RowFold fold_row(std::string_view cells, size_t fixed, int line_indent) {
  RowFold fold;
  fold.keep = cells.size();
  fold.indent = 2 * static_cast<size_t>(std::max(line_indent, 0)) <= cells.size() ? std::max(line_indent, 0) : 0;
  const size_t first = std::max<size_t>(1, fixed);
  for (size_t i = cells.size(); i-- > first;) {
    if (cells[i] == ' ') {
      fold.keep = i + 1;
      break;
    }
  }
  return fold;
}
