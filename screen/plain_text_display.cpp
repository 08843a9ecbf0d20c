#include "screen/plain_text_display.h"

#include <algorithm>
#include <cstring>

#include "base/code_page_437.h"

namespace {

// Byte 0 shows as a space, so it is trimmed like one.
bool blank(uint8_t glyph) { return glyph == ' ' || glyph == 0; }

}  // namespace

PlainTextDisplay::PlainTextDisplay(OutputBuffer& out, int columns, TerminalCharset charset)
    : out_(out), columns_(std::clamp(columns, 1, kMaxColumns)), glyphs_(code_page_437_forms(charset)) {}

PlainTextDisplay::Row& PlainTextDisplay::row(int number) {
  if (rows_.size() < static_cast<size_t>(number)) {
    Row empty;
    empty.fill(' ');
    rows_.resize(static_cast<size_t>(number), empty);
  }
  return rows_[static_cast<size_t>(number - 1)];
}

TextAttribute PlainTextDisplay::attribute_at(CellPosition) const { return kDisplayOwnColours; }

void PlainTextDisplay::put_glyphs(CellPosition position, std::string_view glyphs, TextAttribute) {
  std::memcpy(row(position.row).data() + (position.column - 1), glyphs.data(), glyphs.size());
}

void PlainTextDisplay::clear_row_from(CellPosition position, TextAttribute) {
  Row& r = row(position.row);
  std::fill(r.begin() + (position.column - 1), r.begin() + columns_, ' ');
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
    size_t end = static_cast<size_t>(columns_);
    while (end > 0 && blank(cells[end - 1])) --end;
    for (size_t c = 0; c < end;) {
      // Printable ASCII is its own UTF-8: a run of it goes out at once.
      size_t plain = c;
      while (plain < end && cells[plain] >= 0x20 && cells[plain] < 0x7F) ++plain;
      if (plain > c) {
        out_.append({reinterpret_cast<const char*>(cells.data()) + c, plain - c});
        c = plain;
      } else {
        out_.append(glyphs_[cells[c++]].view());
      }
    }
  }
  rows_.clear();
  cursor_ = {1, 1};
}
