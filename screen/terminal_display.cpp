#include "screen/terminal_display.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <tuple>

#include "base/code_page_437.h"
#include "screen/glyph_encoding.h"
#include "screen/terminal_restore.h"

namespace {

// The PC palette orders its colour bits blue, green, red; ANSI orders them red, green,
// blue: swapping bits 0 and 2 turns one number into the other.
int ansi_colour(int pc_colour) {
  return (pc_colour & 0x2) | ((pc_colour & 0x1) << 2) | ((pc_colour & 0x4) >> 2);
}

// The PC text screen's 16 colours, by their number there.
constexpr int32_t kPcColourRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The 256-colour cube's entries nearest the PC's 16 colours: the cube's six levels are
// 0, 95, 135, 175, 215 and 255, and the PC's 0x00, 0x55, 0xAA and 0xFF are nearest the
// first, the second, the fourth and the last; so blue is 19 (#0000AF), cyan 37
// (#00AFAF), bright white 231 (#FFFFFF).
constexpr std::array<int32_t, 16> kPcColourCube = [] {
  const auto level = [](int32_t channel) { return channel == 0x00 ? 0 : channel == 0x55 ? 1 : channel == 0xAA ? 3 : 5; };
  std::array<int32_t, 16> entries{};
  for (size_t k = 0; k < entries.size(); ++k) {
    const int32_t rgb = kPcColourRgb[k];
    entries[k] = 16 + 36 * level(rgb >> 16) + 6 * level((rgb >> 8) & 0xFF) + level(rgb & 0xFF);
  }
  return entries;
}();
static_assert(kPcColourCube[1] == 19 && kPcColourCube[3] == 37 && kPcColourCube[15] == 231);

// A whole sequence is built before it is appended, so that no write cuts it: a reset of
// its own, two RGB colours, blink and reverse take at most 46 bytes (bold comes only with
// palette numbers).
struct Sequence {
  static constexpr size_t kCapacity = 48;
  char bytes[kCapacity];
  size_t length = 0;

  void add(char c) {
    if (length < kCapacity) bytes[length++] = c;
  }
  void add_number(int value) {
    length = static_cast<size_t>(std::to_chars(bytes + length, bytes + sizeof bytes, value).ptr - bytes);
  }
  // An SGR parameter, after a ";" where one came before since the "[".
  [[gnu::noinline]] void add_parameter(int value) {
    if (bytes[length - 1] != '[') add(';');
    add_number(value);
  }
  // A colour's parameter, and its cube entry or RGB value where it has one (38 or 48,
  // then 5;N or 2;R;G;B).
  void add_colour(int code, int32_t value, TerminalColours colours) {
    add_parameter(code);
    if (value < 0) return;
    if (colours == TerminalColours::cube) {
      if (length + 3 > kCapacity) return;
      std::memcpy(bytes + length, ";5;", 3);
      length += 3;
      add_number(value);
      return;
    }
    for (const int part : {2, value >> 16, (value >> 8) & 0xFF, value & 0xFF}) add_parameter(part);
  }
  std::string_view view() const { return {bytes, length}; }
};

}  // namespace

TerminalDisplay::TerminalDisplay(OutputBuffer& out, ScreenSize terminal, int max_columns, TerminalCharset charset,
                                 TerminalColours colours)
    : out_(out),
      glyphs_(code_page_437_forms(charset)),
      blocks_in_colour_(charset != TerminalCharset::utf8),
      colours_(colours),
      terminal_(terminal),
      window_{std::min(terminal.columns, max_columns), terminal.rows},
      cursor_{1, terminal.rows},
      terminal_cursor_(cursor_) {}

// The terminal cannot be asked for a cell's colours: the program starts in its defaults.
TextAttribute TerminalDisplay::attribute_at(CellPosition) const { return kDisplayOwnColours; }

[[gnu::always_inline]] inline void TerminalDisplay::set_foreground(Pen& pen, int pc_colour) const {
  switch (colours_) {
    case TerminalColours::rgb: pen.foreground = 38, pen.foreground_value = kPcColourRgb[pc_colour & 15]; return;
    case TerminalColours::cube: pen.foreground = 38, pen.foreground_value = kPcColourCube[pc_colour & 15]; return;
    case TerminalColours::palette_bright_as_bold:
      pen.foreground = 30 + ansi_colour(pc_colour & 7);
      pen.bold = pc_colour >= 8;
      return;
    case TerminalColours::palette:
      pen.foreground = pc_colour < 8 ? 30 + ansi_colour(pc_colour) : 90 + ansi_colour(pc_colour - 8);
      return;
  }
}

[[gnu::always_inline]] inline void TerminalDisplay::set_background(Pen& pen, int pc_colour) const {
  switch (colours_) {
    case TerminalColours::rgb: pen.background = 48, pen.background_value = kPcColourRgb[pc_colour & 7]; return;
    case TerminalColours::cube: pen.background = 48, pen.background_value = kPcColourCube[pc_colour & 7]; return;
    case TerminalColours::palette_bright_as_bold:
    case TerminalColours::palette: pen.background = 40 + ansi_colour(pc_colour & 7); return;
  }
}

TerminalDisplay::Pen TerminalDisplay::pen_for(TextAttribute a, bool reverse) const {
  Pen pen;
  pen.reverse = reverse;
  if (!a.inherited_foreground) set_foreground(pen, foreground_of(a));
  if (!a.inherited_background) set_background(pen, background_of(a));
  pen.blink = blinks(a);
  return pen;
}

// Each write that reaches the terminal ends with its colours reset, and the next one
// sets them again: a process ended between two writes, even by SIGKILL, leaves the
// terminal in its own colours.
void TerminalDisplay::make_room(size_t bytes) {
  if (bytes + kColourReset.size() <= out_.room()) return;
  const Pen pen = pen_;
  const bool coloured = pen_known_ && !(pen == Pen{});
  if (coloured) out_.append(kColourReset);
  out_.flush();
  if (!coloured) return;
  pen_ = Pen{};
  pen_is_for_attribute_ = false;
  change_pen(pen);
}

void TerminalDisplay::emit(std::string_view piece) {
  make_room(piece.size());
  out_.append(piece);
}

// The band asks for the same few attributes again and again: while the pen stands as
// the last one left it, the same attribute needs nothing.
void TerminalDisplay::send_pen(TextAttribute attribute) {
  if (pen_is_for_attribute_ && attribute == pen_attribute_) return;
  send_pen(pen_for(attribute));
  pen_attribute_ = attribute;
  pen_is_for_attribute_ = true;
}

// Drawing in the colours found needs nothing sent while the shell's pen stands.
void TerminalDisplay::send_pen(const Pen& wanted) {
  if (pen_known_ ? wanted == pen_ : wanted == Pen{}) return;
  make_room(Sequence::kCapacity);
  change_pen(wanted);
}

// A 24-bit or cube colour comes first in its sequence: mlterm 3.9 drops a 24-bit one
// that another parameter precedes (ESC[0;38;2;...m, ESC[1;38;2;...m), so the reset is
// then a sequence of its own.
void TerminalDisplay::change_pen(const Pen& wanted) {
  Sequence s;
  s.add('\033');
  s.add('[');
  const bool foreground = wanted.foreground != pen_.foreground || wanted.foreground_value != pen_.foreground_value;
  const bool background = wanted.background != pen_.background || wanted.background_value != pen_.background_value;
  const bool extended_first =
      (foreground && wanted.foreground_value >= 0) || (background && wanted.background_value >= 0);
  if (!pen_known_) {
    s.add_parameter(0);
    if (extended_first) {
      s.add('m');
      s.add('\033');
      s.add('[');
    }
    pen_ = Pen{};
  }
  if (foreground) s.add_colour(wanted.foreground, wanted.foreground_value, colours_);
  if (background) s.add_colour(wanted.background, wanted.background_value, colours_);
  if (wanted.bold != pen_.bold) s.add_parameter(wanted.bold ? 1 : 22);
  if (wanted.blink != pen_.blink) s.add_parameter(wanted.blink ? 5 : 25);
  if (wanted.reverse != pen_.reverse) s.add_parameter(wanted.reverse ? 7 : 27);
  s.add('m');
  out_.append(s.view());
  pen_ = wanted;
  pen_is_for_attribute_ = false;
  pen_known_ = true;
  if (!(pen_ == Pen{})) note_terminal_colours_changed(out_.fd());
}

// CSI count final: CUU (A), CUF (C) or CUB (D), all relative.
void TerminalDisplay::send_control(int count, char final) {
  Sequence s;
  s.add('\033');
  s.add('[');
  if (count != 1) s.add_number(count);
  s.add(final);
  emit(s.view());
}

// The tty turns "\n" into CR LF, so a move down is sent as IND (ESC D), which keeps the
// column. Before the column is known, only moves relative to the unknown one are made.
void TerminalDisplay::move_terminal_cursor(CellPosition to) {
  if (wrap_pending_) {
    emit("\r");
    terminal_cursor_.column = 1;
    wrap_pending_ = false;
  }
  for (; terminal_cursor_.row < to.row; ++terminal_cursor_.row) emit("\033D");
  if (terminal_cursor_.row > to.row) send_control(terminal_cursor_.row - to.row, 'A');
  terminal_cursor_.row = to.row;
  if (to.column == terminal_cursor_.column) return;
  if (to.column == 1 && column_known_) {
    emit("\r");
  } else if (to.column > terminal_cursor_.column) {
    send_control(to.column - terminal_cursor_.column, 'C');
  } else {
    send_control(terminal_cursor_.column - to.column, 'D');
  }
  terminal_cursor_.column = to.column;
}

void TerminalDisplay::note_glyph_written() {
  if (column_known_ && terminal_cursor_.column == terminal_.columns) {
    wrap_pending_ = true;
  } else {
    ++terminal_cursor_.column;
  }
}

void TerminalDisplay::put_glyphs(CellPosition position, std::string_view glyphs, TextAttribute attribute) {
  paint_scrolled_in_row();
  move_terminal_cursor(position);
  if (blocks_in_colour_) {
    put_stand_in_blocks(glyphs, attribute);
  } else {
    send_pen(attribute);
    // A row's glyphs at most: their forms go into the buffer whole, before the reset
    // that ends a write.
    make_room(kMostGlyphBytes * glyphs.size());
    out_.commit(encode_glyphs(glyphs, glyphs_, out_.room_for(kMostGlyphBytes * glyphs.size())));
  }
  terminal_cursor_.column += static_cast<int>(glyphs.size()) - 1;
  note_glyph_written();
}

// Without blocks in its character set, a terminal shows one as a space in reverse video:
// a cell of the glyph's colour, so that the rules still read as rules.
void TerminalDisplay::put_stand_in_blocks(std::string_view glyphs, TextAttribute attribute) {
  for (char g : glyphs) {
    const bool block = is_solid_block(static_cast<uint8_t>(g)) && !attribute.inherited_foreground;
    send_pen(pen_for(attribute, block));
    const std::string_view form = block ? std::string_view(" ") : glyphs_[static_cast<uint8_t>(g)].view();
    if (form.size() + kColourReset.size() > out_.room()) make_room(form.size());
    out_.append(form);
  }
}

// Spaces in the colours wanted, not an erase: some terminals (GNU screen by default)
// erase in their own colours whatever the current background.
void TerminalDisplay::paint_to_window_end(CellPosition from, TextAttribute attribute) {
  move_terminal_cursor(from);
  send_pen(attribute);
  static constexpr char kSpaces[] = "                                                                                ";
  for (int left = window_.columns - from.column + 1; left > 0;) {
    const int n = std::min<int>(left, sizeof kSpaces - 1);
    emit(std::string_view(kSpaces, static_cast<size_t>(n)));
    left -= n;
  }
  terminal_cursor_.column = window_.columns;
  note_glyph_written();
}

void TerminalDisplay::paint_scrolled_in_row() {
  if (!unpainted_row_) return;
  const TextAttribute fill = *unpainted_row_;
  unpainted_row_.reset();
  paint_to_window_end({1, window_.rows}, fill);
}

void TerminalDisplay::clear_row_from(CellPosition position, TextAttribute attribute) {
  if (unpainted_row_ && *unpainted_row_ == attribute && position == CellPosition{1, window_.rows}) {
    unpainted_row_.reset();
  }
  paint_scrolled_in_row();
  paint_to_window_end(position, attribute);
}

void TerminalDisplay::clear_all(TextAttribute attribute) {
  unpainted_row_.reset();
  send_pen(attribute);
  emit("\033[H\033[2J");
  terminal_cursor_ = {1, 1};
  column_known_ = true;
  wrap_pending_ = false;
}

// IND on the bottom row scrolls; anywhere else it moves down, and the rows drawn keep
// their places relative to the cursor all the same.
void TerminalDisplay::scroll_up(TextAttribute fill) {
  paint_scrolled_in_row();
  if (wrap_pending_) move_terminal_cursor({1, terminal_cursor_.row});
  move_terminal_cursor({terminal_cursor_.column, window_.rows});
  // A terminal that fills the new row with the current background must not colour it
  // beyond a narrower window, nor where the fill is the terminal's own.
  if (fill == kDisplayOwnColours || window_.columns < terminal_.columns) send_pen(kDisplayOwnColours);
  emit("\033D");
  if (!(fill == kDisplayOwnColours)) unpainted_row_ = fill;
}

// Rows that all scroll in at the bottom: the first may send more (a pending wrap, a
// pen), but once a row leaves the display as it found it, every further one sends the
// same bytes, which are then sent again rather than worked out again.
void TerminalDisplay::clear_rows_down(int row, int count, TextAttribute attribute) {
  if (row <= window_.rows || count < 3) {
    Display::clear_rows_down(row, count, attribute);
    return;
  }
  const auto state = [this] {
    return std::tuple(terminal_cursor_, wrap_pending_, pen_, pen_known_, unpainted_row_, column_known_);
  };
  Display::clear_rows_down(row, 1, attribute);
  const auto before = state();
  const uint64_t flushes = out_.flushes();
  const size_t from = out_.pending().size();
  Display::clear_rows_down(row, 1, attribute);
  const std::string_view sent = out_.pending().substr(std::min(from, out_.pending().size()));
  char bytes[256];
  if (state() != before || out_.flushes() != flushes || sent.size() > sizeof bytes) {
    Display::clear_rows_down(row, count - 2, attribute);
    return;
  }
  std::memcpy(bytes, sent.data(), sent.size());
  for (int i = 2; i < count; ++i) emit({bytes, sent.size()});
}

void TerminalDisplay::ring_bell() { emit("\a"); }

// From here on the console's columns are the terminal's: a carriage return makes them so.
void TerminalDisplay::column_placed() {
  if (column_known_) return;
  emit("\r");
  terminal_cursor_.column = 1;
  column_known_ = true;
}

// Standard output continues from the console's cursor in the terminal's own colours.
void TerminalDisplay::flush() {
  paint_scrolled_in_row();
  move_terminal_cursor(cursor_);
  if (pen_known_ && !(pen_ == Pen{})) {
    emit(kColourReset);
    pen_ = Pen{};
    pen_is_for_attribute_ = false;
  }
}
