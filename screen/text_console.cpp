#include "screen/text_console.h"

#include <algorithm>
#include <charconv>

#include "screen/screen_bytes.h"

namespace {

constexpr uint8_t kBlinkBit = 0x80;

}  // namespace

TextConsole::TextConsole(Display& display) : display_(display), size_(display.size()) {
  // The program begins in the colours already on the screen, without their blink.
  attribute_ = display_.attribute_at(read_cursor());
  attribute_.code &= static_cast<uint8_t>(~kBlinkBit);
}

// The display's cursor, held inside the window: every rule below may rely on that.
CellPosition TextConsole::read_cursor() const {
  CellPosition c = display_.cursor();
  c.column = std::clamp(c.column, 1, size_.columns);
  c.row = std::clamp(c.row, 1, size_.rows);
  return c;
}

void TextConsole::clear_screen() {
  display_.clear_all(attribute_);
  display_.set_cursor({1, 1});
  display_.column_placed();
}

void TextConsole::clear_to_line_end() { display_.clear_row_from(read_cursor(), attribute_); }

void TextConsole::set_text_colour(uint8_t c) { attribute_ = with_text_colour(attribute_, c); }

void TextConsole::set_background(uint8_t c) { attribute_ = with_background(attribute_, c); }

int TextConsole::current_row() const { return read_cursor().row; }

int TextConsole::current_column() const { return read_cursor().column; }

void TextConsole::move_to(int column, int row) {
  if (column < 1 || column > size_.columns || row < 1 || row > size_.rows) return;
  display_.set_cursor({column, row});
  display_.column_placed();
}

void TextConsole::set_wrap_advance(int rows) { wrap_advance_ = rows; }

void TextConsole::put_byte(uint8_t byte) {
  CellPosition cursor = read_cursor();
  apply_output_rules(byte, cursor);
  display_.set_cursor(cursor);
}

// Glyphs go to the display a run at a time: as many as the row holds before the edge.
void TextConsole::write_text(std::string_view text) {
  CellPosition cursor = read_cursor();
  for (size_t at = 0; at < text.size();) {
    const uint8_t byte = static_cast<uint8_t>(text[at]);
    if (moves_the_cursor(byte)) {
      apply_output_rules(byte, cursor);
      ++at;
      continue;
    }
    size_t end = at + 1;
    const size_t room = static_cast<size_t>(size_.columns - cursor.column + 1);
    while (end < text.size() && end - at < room && !moves_the_cursor(static_cast<uint8_t>(text[end]))) ++end;
    display_.put_glyphs(cursor, text.substr(at, end - at), attribute_);
    cursor.column += static_cast<int>(end - at);
    wrap_at_right_edge(cursor);
    scroll_at_bottom(cursor);
    at = end;
  }
  display_.set_cursor(cursor);
}

void TextConsole::write_formatted(std::string_view format, std::initializer_list<int> values) {
  CellPosition cursor = read_cursor();
  const int* next = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      apply_output_rules('%', cursor);
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' &&
               next != values.end()) {
      char digits[12];
      const char* end = std::to_chars(digits, digits + sizeof digits, *next++).ptr;
      for (const char* d = digits; d < end; ++d) apply_output_rules(static_cast<uint8_t>(*d), cursor);
      ++i;
    } else {
      apply_output_rules(static_cast<uint8_t>(format[i]), cursor);
    }
  }
  display_.set_cursor(cursor);
}

void TextConsole::apply_output_rules(uint8_t byte, CellPosition& cursor) {
  switch (byte) {
    case kBell:
      display_.ring_bell();
      break;
    case kBackspace:
      step_back(cursor);
      break;
    case kLineFeed:
      ++cursor.row;  // the column stays
      break;
    case kCarriageReturn:
      cursor.column = 1;
      display_.column_placed();
      break;
    default:
      draw_glyph(byte, cursor);
      break;
  }
  wrap_at_right_edge(cursor);
  scroll_at_bottom(cursor);
}

// A backspace in the first column does nothing.
void TextConsole::step_back(CellPosition& cursor) const {
  if (cursor.column > 1) --cursor.column;
}

// Every byte but the four above shows as its glyph, control codes included.
void TextConsole::draw_glyph(uint8_t byte, CellPosition& cursor) {
  const char glyph = static_cast<char>(byte);
  display_.put_glyphs(cursor, {&glyph, 1}, attribute_);
  ++cursor.column;
}

// Past the right edge the cursor returns to the first column and moves down by the
// wrap advance: with an advance of 0 the next glyph overwrites the row's first cell.
void TextConsole::wrap_at_right_edge(CellPosition& cursor) {
  if (cursor.column <= size_.columns) return;
  cursor.column = 1;
  cursor.row = std::max(1, cursor.row + wrap_advance_);
  display_.column_placed();
}

// Past the bottom the window scrolls up one row and the cursor stays on the bottom row.
void TextConsole::scroll_at_bottom(CellPosition& cursor) {
  if (cursor.row <= size_.rows) return;
  display_.scroll_up(attribute_);
  cursor.row = size_.rows;
}
