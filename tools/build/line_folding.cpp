#include "tools/build/line_folding.h"

#include <algorithm>

#include "layout/band.h"
#include "layout/column_step.h"

Fold fold_line(std::string_view row, bool first_row, bool break_words, std::string& body, int& rows) {
  if (row.find_first_of("\b\r") != std::string_view::npos) return Fold::impossible;
  const size_t indent_end = std::min(row.find_first_not_of(" \t"), row.size());
  // A blank row shows nothing past the edge: it keeps the blanks that fit, so that a
  // quotation of blanks is not folded away to nothing.
  if (indent_end == row.size()) {
    if (rows > 0) body += '\n';
    body.append(static_cast<size_t>(kBandColumns - (first_row ? kFirstRowIndent : 0)), ' ');
    ++rows;
    return Fold::done;
  }
  std::string_view indent = row.substr(0, indent_end);
  int indent_width = 0;
  for (char c : indent) indent_width = band_column_after(indent_width + 1, static_cast<uint8_t>(c)) - 1;
  // An indentation that leaves no room is not repeated.
  if (indent_width > kBandColumns / 2) indent = {}, indent_width = 0;

  const size_t body_before = body.size();
  const int rows_before = rows;
  size_t start = 0;
  bool continuation = false;
  while (start < row.size()) {
    // The column the next glyph goes to, from 1. The rows a first line folds into start
    // where it starts, a column in, under it.
    const int lead = first_row ? kFirstRowIndent : 0;
    int column = 1 + lead + (continuation ? indent_width : 0);
    size_t last_space = std::string_view::npos;
    size_t i = start;
    for (; i < row.size(); ++i) {
      const uint8_t c = static_cast<uint8_t>(row[i]);
      if (c == ' ' && i > start && i >= indent_end) last_space = i;
      column = band_column_after(column, c);
      if (column - 1 > kBandColumns) break;
    }
    if (i < row.size() && last_space == std::string_view::npos) {
      if (!break_words || i == start) {
        body.resize(body_before);
        rows = rows_before;
        return Fold::impossible;
      }
      last_space = i;  // the word is broken where it reaches the edge
    }
    std::string_view piece = row.substr(start, i == row.size() ? row.npos : last_space - start);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    if ((!continuation || indent.empty()) && piece == "%") {
      body.resize(body_before);
      rows = rows_before;
      return Fold::separator;
    }
    if (rows > 0) body += '\n';
    if (continuation) body.append(static_cast<size_t>(lead), ' ').append(indent);
    body += piece;
    ++rows;
    if (i == row.size()) break;
    start = last_space;
    while (start < row.size() && row[start] == ' ') ++start;
    continuation = true;
  }
  return Fold::done;
}

