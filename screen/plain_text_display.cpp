#include "screen/plain_text_display.h"

#include <algorithm>

#include "screen/code_page_437.h"

namespace {

// Byte 0 shows as a space, so it is trimmed like one.
bool blank(uint8_t glyph) { return glyph == ' ' || glyph == 0; }

}  // namespace

PlainTextDisplay::Row& PlainTextDisplay::row(int number) {
  if (rows_.size() < static_cast<size_t>(number)) {
    Row empty;
    empty.fill(' ');
    rows_.resize(static_cast<size_t>(number), empty);
  }
  return rows_[static_cast<size_t>(number - 1)];
}

TextAttribute PlainTextDisplay::attribute_at(CellPosition) const { return kDisplayOwnColours; }

void PlainTextDisplay::put_glyph(CellPosition position, uint8_t glyph, TextAttribute) {
  row(position.row)[static_cast<size_t>(position.column - 1)] = glyph;
}

void PlainTextDisplay::clear_row_from(CellPosition position, TextAttribute) {
  Row& r = row(position.row);
  std::fill(r.begin() + (position.column - 1), r.end(), ' ');
}

void PlainTextDisplay::clear_all(TextAttribute) { rows_.clear(); }

void PlainTextDisplay::scroll_up(TextAttribute) {
  if (!rows_.empty()) rows_.erase(rows_.begin());
}

void PlainTextDisplay::flush() {
  const size_t last = std::max(rows_.size(), static_cast<size_t>(cursor_.row));
  for (size_t r = 0; r < last; ++r) {
    if (r > 0) out_.append('\n');
    if (r >= rows_.size()) continue;
    const Row& cells = rows_[r];
    size_t end = cells.size();
    while (end > 0 && blank(cells[end - 1])) --end;
    for (size_t c = 0; c < end; ++c) out_.append(code_page_437_utf8(cells[c]));
  }
  rows_.clear();
  cursor_ = {1, 1};
}
