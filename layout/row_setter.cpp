#include "layout/row_setter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/byte_lanes.h"
#include "layout/column_step.h"
#include "layout/fold.h"

namespace {

constexpr uint8_t kSpace = 32;

// The bytes from 7 to 13: the bell, backspace, tab, line feed and carriage return act,
// and the two among them that do not (11 and 12) take the slow way too.
constexpr uint64_t lanes_may_act(uint64_t w) { return lanes_below(lanes_plus(w, 0x100 - kBell), kCarriageReturn - kBell + 1); }

// The length of the run from bytes that holds no byte that may act, at most count.
size_t glyph_run(const char* bytes, size_t count) {
  size_t at = 0;
  for (; at + 8 <= count; at += 8) {
    const uint64_t marked = lanes_may_act(load_lanes(bytes + at));
    if (marked != 0) return at + static_cast<size_t>(std::countr_zero(marked)) / 8;
  }
  while (at < count && static_cast<uint8_t>(bytes[at]) - kBell > kCarriageReturn - kBell) ++at;
  return at;
}

}  // namespace

RowSetter::RowSetter(int width, RowSink& sink) : width_(std::clamp(width, 1, kBandColumns)), sink_(sink) {
  clear_row();
}

// The cells past the width are never read.
void RowSetter::clear_row() {
  std::memset(row_.cells, kSpace, static_cast<size_t>(width_));
  row_.start = row_.written = 0;
  row_.start_overwritten = false;
  row_.cursor = 1;
  row_.fixed = 0;
  row_.line_indent = -1;
  row_.after_fold = false;
  row_.spaces_past_edge = 0;
  row_.weighed = false;
  held_.holding = false;
}

void RowSetter::start_line(int indent) {
  clear_row();
  row_.start = row_.written = std::clamp(indent, 0, width_ - 1);
  row_.cursor = row_.start + 1;
}

void RowSetter::hand_on(size_t cells, bool ends_line, bool word_broken) {
  SetRow out;
  out.cells = {row_.cells, std::min(cells, static_cast<size_t>(row_.written))};
  out.start = row_.start;
  out.start_overwritten = row_.start_overwritten;
  out.ends_line = ends_line;
  out.word_broken = word_broken;
  sink_.take_row(out);
}

// The row is handed on as it stands, held text set flush right.
void RowSetter::end_line() {
  if (held_.holding) set_flush_right();
  hand_on(static_cast<size_t>(width_), true, false);
  clear_row();
}

// A row that a glyph would pass folds: at the edge (after spaces that arrived there),
// or where fold_row puts it, the cells after it moving down whole onto the next row,
// after the line's leading blanks where the fold repeats them. Those blanks are no place
// to fold at.
void RowSetter::fold(bool at_edge) {
  const std::string_view cells(row_.cells, static_cast<size_t>(width_));
  if (row_.line_indent < 0) {
    const size_t blanks = std::min(cells.find_first_not_of(' '), static_cast<size_t>(row_.written));
    row_.line_indent = static_cast<int>(blanks);
    row_.fixed = std::max(row_.fixed, blanks);
  }
  RowFold place = fold_row(cells, cells.size(), row_.fixed, row_.line_indent);
  // No blank to fold at, unless the last cell is the blank.
  const bool word_broken = !at_edge && place.keep == cells.size() && cells.back() != ' ';
  if (at_edge) place.keep = cells.size();
  char moved[kBandColumns];
  const size_t moving = cells.size() - place.keep;
  std::memcpy(moved, row_.cells + place.keep, moving);
  hand_on(place.keep, false, word_broken);
  const int line_indent = row_.line_indent;
  clear_row();
  row_.line_indent = line_indent;
  row_.fixed = static_cast<size_t>(place.indent);
  std::memcpy(row_.cells + place.indent, moved, moving);
  row_.written = place.indent + static_cast<int>(moving);
  row_.cursor = row_.written + 1;
  row_.after_fold = moving == 0;
}

// The line's leading blanks are weighed against its text once: on the line's first
// row, before it folds, when the row begins with blanks.
bool RowSetter::may_hold_text() const {
  return !row_.weighed && row_.line_indent < 0 && row_.written > row_.start && row_.cells[row_.start] == kSpace;
}

// The row's text after the leading blanks is taken back to be held, with the spaces
// dropped past the edge after it.
void RowSetter::hold_text() {
  row_.weighed = true;
  int first = row_.start;
  while (first < row_.written && row_.cells[first] == kSpace) ++first;
  held_.holding = true;
  held_.leading = first - row_.start;
  held_.written = row_.written - first;
  held_.cursor = held_.written;
  std::memcpy(held_.cells, row_.cells + first, static_cast<size_t>(held_.written));
  const int dropped = row_.spaces_past_edge;
  row_.spaces_past_edge = 0;
  for (int s = 0; s < dropped; ++s) hold_byte(kSpace);
}

// An attribution begins with "--" or "~"; a held text that cannot is let go.
bool RowSetter::may_be_attribution() const {
  if (held_.written == 0) return true;
  if (held_.cells[0] == '~') return true;
  return held_.cells[0] == '-' && (held_.written == 1 || held_.cells[1] == '-');
}

// Spaces before the held text's first glyph count with its leading blanks.
void RowSetter::hold_space() {
  if (held_.written == 0 && held_.cursor == 0) {
    ++held_.leading;
    return;
  }
  // The cursor is never below 0, which GCC's 32-bit link-time pass cannot tell.
  if (held_.cursor >= 0 && held_.cursor < held_.written) held_.cells[held_.cursor] = ' ';
  ++held_.cursor;
}

// A byte of the held text. Blanks before it are the line's; a backspace steps back
// over a cell of it, which the next byte overstrikes; a glyph past what the row holds
// alone, a carriage return, or a backspace at its start lets the text go to be set as
// it comes.
void RowSetter::hold_byte(uint8_t byte) {
  const int room = width_ - row_.start;
  switch (byte) {
    case kBell:
      sink_.ring();
      return;
    case kBackspace:
      if (held_.cursor > 0) {
        --held_.cursor;
        return;
      }
      let_text_go();
      put_byte(byte);
      return;
    case kCarriageReturn:
      let_text_go();
      put_byte(byte);
      return;
    case kTab:
      for (int s = tab_blanks_from(row_.start + held_.leading + held_.cursor + 1); s > 0; --s) hold_space();
      return;
    case kSpace:
      hold_space();
      return;
    default:
      if (held_.cursor >= room) {
        let_text_go();
        put_byte(byte);
        return;
      }
      for (int k = held_.written; k < held_.cursor; ++k) held_.cells[k] = ' ';
      held_.cells[held_.cursor++] = static_cast<char>(byte);
      held_.written = std::max(held_.written, held_.cursor);
      if (!may_be_attribution()) let_text_go();
      return;
  }
}

// The line ended with its text held: it fits the row, and its blanks shrink so that it
// ends at the edge.
void RowSetter::set_flush_right() {
  held_.holding = false;
  int length = held_.written;
  while (length > 0 && held_.cells[length - 1] == ' ') --length;
  std::memset(row_.cells + row_.start, kSpace, static_cast<size_t>(width_ - row_.start));
  std::memcpy(row_.cells + width_ - length, held_.cells, static_cast<size_t>(length));
  row_.written = width_;
  row_.cursor = width_ + 1;
}

// The text is no attribution, or does not fit the row by itself: it is set again as it
// stands, after the line's blanks where a fold may repeat them, and from the row's start
// where it may not, the cursor where it was in it.
void RowSetter::let_text_go() {
  held_.holding = false;
  const int blanks = repeated_indent(row_.start + held_.leading, static_cast<size_t>(width_)) > 0 ? held_.leading : 0;
  std::memset(row_.cells + row_.start, kSpace, static_cast<size_t>(width_ - row_.start));
  row_.written = row_.start + blanks;
  row_.cursor = row_.written + 1;
  for (int i = 0; i < held_.written; ++i) put_byte(static_cast<uint8_t>(held_.cells[i]));
  for (int i = held_.written; i < held_.cursor; ++i) put_byte(kSpace);
  for (int i = held_.cursor; i < held_.written; ++i) put_byte(kBackspace);
}

void RowSetter::set_glyph(uint8_t glyph) {
  if (row_.cursor > width_) {
    if (may_hold_text()) {
      hold_text();
      hold_byte(glyph);
      return;
    }
    fold(row_.spaces_past_edge > 0);
    while (row_.cursor > width_) fold(false);
  }
  row_.after_fold = false;
  row_.spaces_past_edge = 0;
  if (row_.cursor <= row_.start) row_.start_overwritten = true;
  row_.cells[row_.cursor - 1] = static_cast<char>(glyph);
  row_.written = std::max(row_.written, row_.cursor);
  ++row_.cursor;
}

// A byte as the row takes it: a glyph set in its cell; a space too, but one arriving
// past the edge is dropped, the row then folding at its edge, and one on a row that
// holds only its fold's blanks is dropped; a backspace or carriage return moves the
// cursor as a terminal does from past its last column; a bell rings.
void RowSetter::put_byte(uint8_t byte) {
  if (held_.holding) {
    hold_byte(byte);
    return;
  }
  switch (byte) {
    case kBell:
      row_.after_fold = false;
      sink_.ring();
      return;
    case kBackspace:
    case kCarriageReturn:
      row_.after_fold = false;
      row_.spaces_past_edge = 0;
      row_.cursor = band_column_after(std::min(row_.cursor, width_), byte);
      return;
    case kTab:
      for (int s = tab_blanks_from(row_.cursor); s > 0; --s) put_byte(kSpace);
      return;
    case kSpace:
      if (row_.cursor > width_) {
        ++row_.spaces_past_edge;
        return;
      }
      if (row_.after_fold) return;
      set_glyph(kSpace);
      return;
    default:
      set_glyph(byte);
      return;
  }
}

// Runs of glyphs that fit before the edge are set whole; the rest a byte at a time.
void RowSetter::put_run(const char* bytes, size_t count) {
  while (count > 0) {
    if (held_.holding || row_.cursor > width_) {
      put_byte(static_cast<uint8_t>(*bytes++));
      --count;
      continue;
    }
    if (row_.after_fold) {
      while (count > 0 && *bytes == ' ') ++bytes, --count;
      if (count == 0) return;
      row_.after_fold = false;
    }
    const size_t room = static_cast<size_t>(width_ - row_.cursor + 1);
    const size_t n = std::min(count, room);
    if (row_.cursor <= row_.start) row_.start_overwritten = true;
    std::memcpy(row_.cells + row_.cursor - 1, bytes, n);
    row_.cursor += static_cast<int>(n);
    row_.written = std::max(row_.written, row_.cursor - 1);
    row_.spaces_past_edge = 0;
    bytes += n;
    count -= n;
  }
}

void RowSetter::put(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t run = glyph_run(bytes.data() + at, bytes.size() - at);
    if (run > 0) {
      put_run(bytes.data() + at, run);
      at += run;
      continue;
    }
    put_byte(static_cast<uint8_t>(bytes[at++]));
  }
}

// The cursor's column less one is how far the line has reached. Runs of bytes that
// move the cursor one on are measured whole.
LineReach measure_line(std::string_view line, bool first_row) {
  LineReach reach;
  int64_t column = 1 + (first_row ? kFirstRowIndent : 0);
  int64_t widest = column - 1;
  for (size_t i = 0; i < line.size();) {
    size_t run = i;
    // 8 bytes at a time: whether any of them is below 0x20.
    for (; run + 8 <= line.size(); run += 8)
      if (lanes_below(load_lanes(line.data() + run), 0x20) != 0) break;
    while (run < line.size() && static_cast<uint8_t>(line[run]) >= 0x20) ++run;
    if (run > i) {
      if (reach.fits && column - 1 + static_cast<int64_t>(run - i) > kBandColumns) {
        reach.fits = false;
        reach.first_over = i + static_cast<size_t>(kBandColumns - (column - 1));
      }
      column += static_cast<int64_t>(run - i);
      widest = std::max(widest, column - 1);
      i = run;
      if (i == line.size()) break;
    }
    column = band_column_after(static_cast<int>(std::min<int64_t>(column, INT32_MAX - kTabSpaces)),
                               static_cast<uint8_t>(line[i]));
    if (column - 1 > kBandColumns && reach.fits) {
      reach.fits = false;
      reach.first_over = i;
    }
    widest = std::max(widest, column - 1);
    ++i;
  }
  reach.columns = static_cast<int>(std::min<int64_t>(widest, INT32_MAX));
  return reach;
}
