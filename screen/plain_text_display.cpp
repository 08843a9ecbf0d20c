#include "screen/plain_text_display.h"

#include <algorithm>
#include <cstring>

#include "screen/glyph_encoding.h"

namespace {

// Byte 0 shows as a space, so it is trimmed like one.
bool blank(uint8_t glyph) { return glyph == ' ' || glyph == 0; }

}  // namespace

PlainTextDisplay::PlainTextDisplay(OutputBuffer& out, int columns, TerminalCharset charset)
    : out_(out), columns_(std::clamp(columns, 1, kMaxColumns)), glyphs_(code_page_437_forms(charset)) {}

// The held row goes out without its trailing blanks, and the row is blank again.
void PlainTextDisplay::write_row() {
  size_t end = static_cast<size_t>(used_);
  while (end > 0 && blank(row_[end - 1])) --end;
  append_glyphs(out_, {reinterpret_cast<const char*>(row_), end}, glyphs_);
  used_ = 0;
}

uint8_t* PlainTextDisplay::row_at(int number) {
  if (number > row_number_) {
    write_row();
    for (; row_number_ < number; ++row_number_) out_.append('\n');
  }
  return row_;
}

TextAttribute PlainTextDisplay::attribute_at(CellPosition) const { return kDisplayOwnColours; }

// Cells between the row's drawn ones and new glyphs past them are blank.
void PlainTextDisplay::put_glyphs(CellPosition position, std::string_view glyphs, TextAttribute) {
  if (position.row < row_number_) return;
  uint8_t* row = row_at(position.row);
  const int from = position.column - 1;
  if (from > used_) std::memset(row + used_, ' ', static_cast<size_t>(from - used_));
  std::memcpy(row + from, glyphs.data(), glyphs.size());
  used_ = std::max(used_, from + static_cast<int>(glyphs.size()));
}

void PlainTextDisplay::clear_row_from(CellPosition position, TextAttribute) {
  if (position.row < row_number_) return;
  row_at(position.row);
  used_ = std::min(used_, position.column - 1);
}

// The window never reaches its bottom: the rows are only passed to, the held one going
// out with a line feed for each.
void PlainTextDisplay::clear_rows_down(int row, int count, TextAttribute) {
  if (count <= 0 || row + count - 1 < row_number_) return;
  row_at(row + count - 1);
  used_ = 0;
}

void PlainTextDisplay::clear_all(TextAttribute) {
  used_ = 0;
  row_number_ = 1;
}

// The window has more rows than any drawing reaches; a scroll moves the held row's
// number up with the rows already out.
void PlainTextDisplay::scroll_up(TextAttribute) {
  if (row_number_ > 1) --row_number_;
}

void PlainTextDisplay::flush() {
  row_at(cursor_.row);
  write_row();
  row_number_ = 1;
  cursor_ = {1, 1};
}
