#include "screen/text_console.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/byte_lanes.h"

#include "base/string_slice.h"
#include "layout/column_step.h"

namespace {

constexpr uint8_t kBlinkBit = 0x80;

// The index of the first byte in text from from on that moves the cursor (BEL, BS, LF
// and CR, all below 14), or its size: 8 bytes at a time, the lanes below 14 looked at
// one by one.
size_t find_cursor_move(std::string_view text, size_t from) {
  const char* bytes = text.data();
  while (from + 8 <= text.size()) {
    if (lanes_below(load_lanes(bytes + from), 14) == 0) {
      from += 8;
      continue;
    }
    for (const size_t end = from + 8; from < end; ++from)
      if (moves_the_cursor(static_cast<uint8_t>(bytes[from]))) return from;
  }
  while (from < text.size() && !moves_the_cursor(static_cast<uint8_t>(text[from]))) ++from;
  return from;
}

}  // namespace

TextConsole::TextConsole(Display& display) : display_(display), size_(display.size()) {
  // The program begins in the colours already on the screen, without their blink.
  attribute_ = display_.attribute_at(begin());
  attribute_.code &= static_cast<uint8_t>(~kBlinkBit);
}

// The cursor where the console left it, or the display's, held inside the window, when
// anything else has moved it since: then a wait at the edge is over.
CellPosition TextConsole::begin() {
  CellPosition c = display_.cursor();
  c.column = std::clamp(c.column, 1, size_.columns);
  c.row = std::clamp(c.row, 1, size_.rows);
  if (c == shown_at_) return left_at_;
  return c;
}

// The display shows a cursor on the phantom column in the last column, as terminals do.
void TextConsole::end(CellPosition cursor) {
  left_at_ = cursor;
  shown_at_ = {std::min(cursor.column, size_.columns), cursor.row};
  display_.set_cursor(shown_at_);
}

void TextConsole::clear_screen() {
  begin();
  display_.clear_all(attribute_);
  end({1, 1});
  display_.column_placed();
}

// Nothing lies right of a cursor that waits past the edge.
void TextConsole::clear_to_line_end() {
  const CellPosition c = begin();
  if (!at_phantom(c)) display_.clear_row_from(c, attribute_);
  end(c);
}

void TextConsole::start_rows(int count) {
  if (count <= 0) return;
  CellPosition c = begin();
  display_.column_placed();
  display_.clear_rows_down(c.row + 1, count, attribute_);
  end({1, std::min(c.row + count, size_.rows)});
}

void TextConsole::set_text_colour(uint8_t c) { attribute_ = with_text_colour(attribute_, c); }

void TextConsole::set_background(uint8_t c) { attribute_ = with_background(attribute_, c); }

int TextConsole::current_row() { return begin().row; }

int TextConsole::current_column() { return begin().column; }

void TextConsole::move_to(int column, int row) {
  const CellPosition c = begin();
  if (column < 1 || column > size_.columns || row < 1 || row > size_.rows) {
    end(c);
    return;
  }
  end({column, row});
  display_.column_placed();
}

void TextConsole::set_wrap_advance(int rows) { wrap_advance_ = rows; }

void TextConsole::set_edge_mode(EdgeMode mode) {
  const CellPosition c = begin();
  edge_mode_ = mode;
  end(c);
}

void TextConsole::put_byte(uint8_t byte) {
  CellPosition cursor = begin();
  apply_output_rules(byte, cursor);
  end(cursor);
}

// Glyphs go to the display a run at a time: as many as the row holds before the edge.
// A glyph that comes while the cursor waits past the edge (folding) takes the rules
// alone.
void TextConsole::write_text(std::string_view text) {
  CellPosition cursor = begin();
  for (size_t at = 0; at < text.size();) {
    const size_t control = find_cursor_move(text, at);
    while (at < control) {
      if (at_phantom(cursor)) {
        apply_output_rules(static_cast<uint8_t>(text[at++]), cursor);
        continue;
      }
      const size_t run = std::min(control - at, static_cast<size_t>(size_.columns - cursor.column + 1));
      display_.put_glyphs(cursor, slice(text, at, run), attribute_);
      cursor.column += static_cast<int>(run);
      if (edge_mode_ == EdgeMode::wrap) wrap_at_right_edge(cursor);
      scroll_at_bottom(cursor);
      at += run;
    }
    if (at == text.size()) break;
    apply_output_rules(static_cast<uint8_t>(text[at]), cursor);
    ++at;
  }
  end(cursor);
}

void TextConsole::write_formatted(std::string_view format, std::initializer_list<int> values) {
  CellPosition cursor = begin();
  const int* next = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      apply_output_rules('%', cursor);
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' && next != values.end()) {
      char digits[12];
      const char* end_of_digits = std::to_chars(digits, digits + sizeof digits, *next++).ptr;
      for (const char* d = digits; d < end_of_digits; ++d) apply_output_rules(static_cast<uint8_t>(*d), cursor);
      ++i;
    } else {
      apply_output_rules(static_cast<uint8_t>(format[i]), cursor);
    }
  }
  end(cursor);
}

void TextConsole::apply_output_rules(uint8_t byte, CellPosition& cursor) {
  if (moves_the_cursor(byte)) {
    apply_control(byte, cursor);
  } else {
    draw_glyph(byte, cursor);
  }
  if (edge_mode_ == EdgeMode::wrap) wrap_at_right_edge(cursor);
  scroll_at_bottom(cursor);
}

// A cursor waiting past the edge stands on the last column for a move, as on a
// terminal: a backspace goes to the column before it.
void TextConsole::apply_control(uint8_t byte, CellPosition& cursor) {
  const int column = std::min(cursor.column, size_.columns);
  switch (byte) {
    case kBell:
      display_.ring_bell();  // the cursor, and a wait at the edge, stay
      break;
    case kLineFeed:
      cursor = {column, cursor.row + 1};
      break;
    case kCarriageReturn:
      cursor.column = band_column_after(column, byte);
      display_.column_placed();
      break;
    default:
      cursor.column = band_column_after(column, byte);
      break;
  }
}

// Every byte but the four above shows as its glyph, control codes included. From a
// column the display does not know, the glyphs past the edge go on where the terminal
// wraps them: a fold of the console's own would fall elsewhere.
void TextConsole::draw_glyph(uint8_t byte, CellPosition& cursor) {
  if (at_phantom(cursor) && display_.column_known()) start_row(cursor);
  const char glyph = static_cast<char>(byte);
  display_.put_glyphs(cursor, {&glyph, 1}, attribute_);
  ++cursor.column;
}

// A fold: the cursor goes to the start of the next row.
void TextConsole::start_row(CellPosition& cursor) {
  cursor = {1, cursor.row + 1};
  scroll_at_bottom(cursor);
  display_.column_placed();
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
