#include "tools/build/line_folding.h"

#include <algorithm>
#include <vector>

#include "layout/band.h"
#include "layout/column_step.h"
#include "layout/fold.h"

namespace {

// The cells one row of the line takes as the band shows it, from byte start on, after
// blanks of its own: each byte's cells (a tab's 8 blanks, a bell's none), and for each
// cell the byte it came from. Returns the byte that would pass the edge, or the line's
// end.
size_t lay_out_row(std::string_view row, size_t start, size_t blanks, std::string& cells,
                   std::vector<size_t>& byte_of) {
  cells.assign(blanks, ' ');
  byte_of.assign(blanks, row.size());
  for (size_t i = start; i < row.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(row[i]);
    const int column = static_cast<int>(cells.size()) + 1;
    const size_t width = static_cast<size_t>(band_column_after(column, c) - column);
    if (cells.size() + width > static_cast<size_t>(kBandColumns)) return i;
    cells.append(width, c == kTab ? ' ' : static_cast<char>(c));
    byte_of.insert(byte_of.end(), width, i);
  }
  return row.size();
}

}  // namespace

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
  const std::string_view indent = row.substr(0, indent_end);
  int indent_width = 0;
  for (char c : indent) indent_width = band_column_after(indent_width + 1, static_cast<uint8_t>(c)) - 1;
  // The rows a first line folds into start where it starts, a column in, under it.
  const size_t lead = first_row ? kFirstRowIndent : 0;

  const size_t body_before = body.size();
  const int rows_before = rows;
  std::string cells;
  std::vector<size_t> byte_of;
  // The line's own leading blanks are no place to fold at, nor are those a fold repeats.
  size_t blanks = lead, fixed = lead + static_cast<size_t>(indent_width);
  // The indentation that starts each row folded onto, the same for every one, so that a
  // row is written with the blanks it was laid out after.
  const std::string_view repeated =
      repeated_indent(indent_width, static_cast<size_t>(kBandColumns)) > 0 ? indent : std::string_view();
  size_t start = 0;
  bool continuation = false;
  for (;;) {
    const size_t over = lay_out_row(row, start, blanks, cells, byte_of);
    size_t end = over;
    if (over < row.size()) {
      const RowFold fold = fold_row(cells, static_cast<size_t>(kBandColumns), fixed, indent_width);
      if (fold.keep < cells.size()) {
        end = byte_of[fold.keep];
      } else if (!break_words || over == start) {
        body.resize(body_before);
        rows = rows_before;
        return Fold::impossible;
      }
      // Otherwise the word is broken where it reaches the edge.
    }
    std::string_view piece = row.substr(start, end - start);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    if ((!continuation || repeated.empty()) && piece == "%") {
      body.resize(body_before);
      rows = rows_before;
      return Fold::separator;
    }
    if (rows > 0) body += '\n';
    if (continuation) body.append(lead, ' ').append(repeated);
    body += piece;
    ++rows;
    if (end == row.size()) break;
    start = end;
    while (start < row.size() && row[start] == ' ') ++start;
    if (start == row.size()) break;
    continuation = true;
    blanks = fixed = lead + (repeated.empty() ? 0 : static_cast<size_t>(indent_width));
  }
  return Fold::done;
}
