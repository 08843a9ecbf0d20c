#include "screen/terminal_display.h"

#include <algorithm>

#include "screen/code_page_437.h"
#include "screen/terminal_restore.h"

namespace {

// The PC palette orders its colour bits blue, green, red; ANSI orders them red, green,
// blue: swapping bits 0 and 2 turns one number into the other.
int ansi_colour(int pc_colour) {
  return (pc_colour & 0x2) | ((pc_colour & 0x1) << 2) | ((pc_colour & 0x4) >> 2);
}

// A whole sequence is built before it is appended, so that no write cuts it.
struct Sequence {
  char bytes[32];
  size_t length = 0;

  void add(char c) { bytes[length++] = c; }
  void add_number(int value) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    while (count > 0) add(digits[--count]);
  }
  std::string_view view() const { return {bytes, length}; }
};

}  // namespace

TerminalDisplay::TerminalDisplay(OutputBuffer& out, ScreenSize terminal,
                                 std::optional<CellPosition> start, int max_columns)
    : out_(out),
      terminal_(terminal),
      window_{std::min(terminal.columns, max_columns), terminal.rows},
      cursor_(start.value_or(CellPosition{1, terminal.rows})),
      terminal_cursor_(cursor_),
      terminal_cursor_known_(start.has_value()) {}

// The terminal cannot be asked for a cell's colours: the program starts in its defaults.
TextAttribute TerminalDisplay::attribute_at(CellPosition) const { return kDisplayOwnColours; }

TerminalDisplay::Pen TerminalDisplay::pen_for(TextAttribute a) {
  Pen pen;
  if (!a.inherited_foreground) {
    int fg = foreground_of(a);
    pen.foreground = fg < 8 ? 30 + ansi_colour(fg) : 90 + ansi_colour(fg - 8);
  }
  if (!a.inherited_background) pen.background = 40 + ansi_colour(background_of(a));
  pen.blink = blinks(a);
  return pen;
}

void TerminalDisplay::send_pen(TextAttribute attribute) {
  Pen wanted = pen_for(attribute);
  if (pen_known_ && wanted == pen_) return;
  Sequence s;
  s.add('\033');
  s.add('[');
  bool first = true;
  auto parameter = [&](int value) {
    if (!first) s.add(';');
    s.add_number(value);
    first = false;
  };
  if (!pen_known_ || wanted.foreground != pen_.foreground) parameter(wanted.foreground);
  if (!pen_known_ || wanted.background != pen_.background) parameter(wanted.background);
  if (!pen_known_ || wanted.blink != pen_.blink) parameter(wanted.blink ? 5 : 25);
  s.add('m');
  out_.append(s.view());
  pen_ = wanted;
  pen_known_ = true;
  if (!(pen_ == Pen{})) note_terminal_colours_changed(out_.fd());
}

void TerminalDisplay::send_cursor_position(CellPosition to) {
  Sequence s;
  s.add('\033');
  s.add('[');
  s.add_number(to.row);
  s.add(';');
  s.add_number(to.column);
  s.add('H');
  out_.append(s.view());
}

// The tty turns "\n" into CR LF, so a move down is sent as IND (ESC D), which keeps the
// column; a move to the row's start as CR; anything else as an absolute position.
void TerminalDisplay::move_terminal_cursor(CellPosition to) {
  if (wrap_pending_) {
    out_.append('\r');
    terminal_cursor_.column = 1;
    wrap_pending_ = false;
  }
  if (terminal_cursor_known_ && to == terminal_cursor_) return;
  if (!terminal_cursor_known_) {
    send_cursor_position(to);
  } else if (to.row == terminal_cursor_.row && to.column == 1) {
    out_.append('\r');
  } else if (to.column == terminal_cursor_.column && to.row == terminal_cursor_.row + 1) {
    out_.append("\033D");
  } else {
    send_cursor_position(to);
  }
  terminal_cursor_ = to;
  terminal_cursor_known_ = true;
}

void TerminalDisplay::put_glyph(CellPosition position, uint8_t glyph, TextAttribute attribute) {
  move_terminal_cursor(position);
  send_pen(attribute);
  out_.append(code_page_437_utf8(glyph));
  if (position.column == terminal_.columns) {
    wrap_pending_ = true;
  } else {
    ++terminal_cursor_.column;
  }
}

// Erasing paints in the current background on every terminal we know of. Where the
// window stops short of the terminal's edge, ECH erases just up to the window's end.
void TerminalDisplay::erase_to_window_end() {
  if (window_.columns == terminal_.columns) {
    out_.append("\033[K");
    return;
  }
  Sequence s;
  s.add('\033');
  s.add('[');
  s.add_number(window_.columns - terminal_cursor_.column + 1);
  s.add('X');
  out_.append(s.view());
}

void TerminalDisplay::clear_row_from(CellPosition position, TextAttribute attribute) {
  move_terminal_cursor(position);
  send_pen(attribute);
  erase_to_window_end();
}

void TerminalDisplay::clear_all(TextAttribute attribute) {
  send_pen(attribute);
  out_.append("\033[2J");
}

// IND on the bottom row scrolls. Terminals differ in the colour of the row it brings
// in, so the window's part of that row is painted here.
void TerminalDisplay::scroll_up(TextAttribute fill) {
  move_terminal_cursor({terminal_cursor_.column, window_.rows});
  // Some terminals give the new row the current background: right of a narrower window
  // it must keep the terminal's own.
  if (window_.columns < terminal_.columns) send_pen(kDisplayOwnColours);
  out_.append("\033D");
  move_terminal_cursor({1, window_.rows});
  send_pen(fill);
  erase_to_window_end();
}

void TerminalDisplay::ring_bell() { out_.append('\a'); }

// Standard output continues from the console's cursor in the terminal's own colours.
void TerminalDisplay::flush() {
  if (terminal_cursor_known_ || !(cursor_ == terminal_cursor_)) move_terminal_cursor(cursor_);
  if (pen_known_ && !(pen_ == Pen{})) {
    out_.append("\033[0m");
    pen_ = Pen{};
  }
}
