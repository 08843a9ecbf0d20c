#include "tools/convert/line_folding.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "layout/band.h"
#include "layout/column_step.h"
#include "layout/fold.h"
#include "layout/row_setter.h"

namespace {

// The cells a byte takes from column on the band, where nothing overstrikes: a tab its
// blanks, a bell none, any other byte one.
int cells_of(uint8_t byte, int column) { return band_column_after(column, byte) - column; }

// The rows the setter hands on, stored as lines of the text: each row's text is the
// line's own bytes (its tabs and bells kept), after the blanks the row begins with,
// written as the line's indentation where they are that, and as spaces where they are
// not (an attribution set flush right, blanks too wide to repeat).
class StoredRows final : public RowSink {
 public:
  StoredRows(std::string_view line, bool first_row) : line_(line), lead_(first_row ? kFirstRowIndent : 0) {
    indent_end_ = std::min(line.find_first_not_of(" \t"), line.size());
    for (size_t i = 0; i < indent_end_; ++i)
      indent_cells_ += cells_of(static_cast<uint8_t>(line[i]), lead_ + indent_cells_ + 1);
  }

  void take_row(const SetRow& row) override {
    word_broken = word_broken || row.word_broken;
    // The first row's indent is the band's: not stored.
    std::string_view cells = row.cells.substr(std::min(static_cast<size_t>(row.start), row.cells.size()));
    const size_t end = cells.find_last_not_of(' ') + 1;  // 0 for a row of blanks
    const size_t text = std::min(cells.find_first_not_of(' '), end);
    std::string stored;
    const bool first = rows.empty();
    const int own_indent = first ? indent_cells_ : lead_ + indent_cells_;
    if (static_cast<int>(text) == own_indent && own_indent > 0) {
      stored.append(static_cast<size_t>(first ? 0 : lead_), ' ');
      stored.append(line_.substr(0, indent_end_));
    } else {
      stored.append(text, ' ');
    }
    // The text's bytes, from the first that is not a blank dropped at the fold, as many
    // as its cells take; the bells among the dropped blanks go with it.
    size_t at = first ? indent_end_ : next_;
    for (; at < line_.size() && (line_[at] == ' ' || line_[at] == '\t' || line_[at] == '\a'); ++at)
      if (line_[at] == '\a') stored += '\a';
    for (size_t taken = text; taken < end && at < line_.size(); ++at) {
      taken += static_cast<size_t>(cells_of(static_cast<uint8_t>(line_[at]), row.start + static_cast<int>(taken) + 1));
      stored += line_[at];
    }
    next_ = at;
    if (text == end && !first) return;  // blanks a fold left: nothing to store
    separator = separator || stored == "%";
    rows.push_back(std::move(stored));
  }
  void ring() override {}

  std::vector<std::string> rows;
  bool word_broken = false;
  bool separator = false;

 private:
  std::string_view line_;
  int lead_;
  size_t indent_end_ = 0;
  int indent_cells_ = 0;
  size_t next_ = 0;
};

}  // namespace

Fold fold_line(std::string_view row, bool first_row, bool break_words, std::string& body, int& rows) {
  if (row.find_first_of("\b\r") != std::string_view::npos) return Fold::impossible;
  // A blank row shows nothing past the edge: it keeps the blanks that fit, so that a
  // quotation of blanks is not folded away to nothing.
  if (row.find_first_not_of(" \t") == std::string_view::npos) {
    if (rows > 0) body += '\n';
    body.append(static_cast<size_t>(kBandColumns - (first_row ? kFirstRowIndent : 0)), ' ');
    ++rows;
    return Fold::done;
  }
  StoredRows stored(row, first_row);
  RowSetter setter(kBandColumns, stored);
  setter.start_line(first_row ? kFirstRowIndent : 0);
  setter.put(row);
  setter.end_line();
  if (stored.word_broken && !break_words) return Fold::impossible;
  if (stored.separator) return Fold::separator;
  for (const std::string& line : stored.rows) {
    if (rows > 0) body += '\n';
    body += line;
    ++rows;
  }
  return Fold::done;
}
