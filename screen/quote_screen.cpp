#include "screen/quote_screen.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/byte_lanes.h"

#include "screen/quote_layout.h"
#include "layout/column_step.h"
#include "layout/fold.h"

namespace {

constexpr uint8_t kSpace = 32;

}  // namespace

// A new line starts at column 1 of the next row and paints that row in the band's
// colours before anything is written on it.
void QuoteScreen::new_line() { console_.start_rows(1); }

// A row's worth of one glyph, written as one run.
void QuoteScreen::repeat(uint8_t byte, int times) {
  char run[kBandColumns];
  std::memset(run, byte, sizeof run);
  for (; times > 0; times -= kBandColumns)
    console_.write_text({run, static_cast<size_t>(std::min(times, kBandColumns))});
}

void QuoteScreen::draw_set_row(size_t cells) {
  if (row_.drawn > 0 && row_.drawn_again) {
    console_.put_byte(kCarriageReturn);
    row_.drawn = 0;
  }
  const size_t from = static_cast<size_t>(row_.drawn), to = std::min(cells, static_cast<size_t>(row_.written));
  if (to > from) console_.write_text({row_.cells + from, to - from});
}

void QuoteScreen::start_set_line() {
  row_ = SetRow{};
  std::memset(row_.cells, kSpace, sizeof row_.cells);
  held_.holding = false;
}

// The row is drawn as it stands, held text set flush right; a new line starts a new
// row, and the next line's state with it.
void QuoteScreen::end_set_line(bool with_new_line) {
  if (held_.holding) set_flush_right();
  draw_set_row(static_cast<size_t>(band_columns_));
  if (with_new_line) new_line();
  start_set_line();
}

// A row that a glyph would pass folds: at the edge (after a space that arrived there),
// or where the fold puts it, the cells after it moving down whole onto the next row,
// after the line's leading blanks where the fold repeats them. Those blanks are no
// place to fold at.
void QuoteScreen::fold_set_row(bool at_edge) {
  const std::string_view cells(row_.cells, static_cast<size_t>(band_columns_));
  if (row_.line_indent < 0) {
    const size_t blanks = std::min(cells.find_first_not_of(' '), static_cast<size_t>(row_.written));
    row_.line_indent = static_cast<int>(blanks);
    row_.fixed = std::max(row_.fixed, blanks);
  }
  RowFold fold = fold_row(cells, cells.size(), row_.fixed, row_.line_indent);
  if (at_edge) fold.keep = cells.size();
  char moved[kBandColumns];
  const size_t moving = cells.size() - fold.keep;
  std::memcpy(moved, row_.cells + fold.keep, moving);
  draw_set_row(fold.keep);
  new_line();
  const int line_indent = row_.line_indent;
  start_set_line();
  row_.line_indent = line_indent;
  row_.fixed = static_cast<size_t>(fold.indent);
  std::memcpy(row_.cells + fold.indent, moved, moving);
  row_.written = fold.indent + static_cast<int>(moving);
  row_.cursor = row_.written + 1;
  row_.after_fold = moving == 0;
}

// Whether the line's leading blanks are to be weighed against its text: on the line's
// first row, before it folds, when it has such blanks and nothing has moved back on it.
bool QuoteScreen::may_hold_text() const {
  return !row_.set_aside && !row_.overstruck && row_.line_indent < 0 && row_.written > row_.start &&
         row_.cells[row_.start] == kSpace;
}

// The row's text after the leading blanks is taken back to be held, with what follows.
void QuoteScreen::hold_text() {
  row_.set_aside = true;
  int first = row_.start;
  while (first < row_.written && row_.cells[first] == kSpace) ++first;
  held_.holding = true;
  held_.leading = first - row_.start;
  held_.length = held_.blanks_after = 0;
  for (int i = first; i < row_.written; ++i) hold_byte(static_cast<uint8_t>(row_.cells[i]));
}

// A byte of the held text. Blanks before it are the line's; a glyph past what the row
// holds alone, or a backspace or carriage return, lets the text go to be set as it
// comes.
void QuoteScreen::hold_byte(uint8_t byte) {
  switch (byte) {
    case kBell:
      console_.put_byte(kBell);
      return;
    case kBackspace:
    case kCarriageReturn:
      let_text_go();
      set_byte(byte);
      return;
    case kTab:
      for (int s = 0; s < kTabBlanksOnTheBand; ++s) hold_byte(kSpace);
      return;
    case kSpace:
      if (held_.length > 0) ++held_.blanks_after;
      return;
    default:
      if (held_.length + held_.blanks_after + 1 > band_columns_ - row_.start) {
        let_text_go();
        set_byte(byte);
        return;
      }
      std::memset(held_.cells + held_.length, kSpace, static_cast<size_t>(held_.blanks_after));
      held_.length += held_.blanks_after;
      held_.blanks_after = 0;
      held_.cells[held_.length++] = static_cast<char>(byte);
      return;
  }
}

// The line ended with its text held: it fits the row, and its blanks shrink so that it
// ends at the edge.
void QuoteScreen::set_flush_right() {
  held_.holding = false;
  std::memset(row_.cells + row_.start, kSpace, static_cast<size_t>(band_columns_ - row_.start));
  std::memcpy(row_.cells + band_columns_ - held_.length, held_.cells, static_cast<size_t>(held_.length));
  row_.written = band_columns_;
  row_.cursor = band_columns_ + 1;
}

// The text does not fit the row by itself: it is set again as it came, after the line's
// blanks where a fold may repeat them, and from the row's start where it may not.
void QuoteScreen::let_text_go() {
  held_.holding = false;
  const int blanks =
      repeated_indent(row_.start + held_.leading, static_cast<size_t>(band_columns_)) > 0 ? held_.leading : 0;
  std::memset(row_.cells + row_.start, kSpace, static_cast<size_t>(band_columns_ - row_.start));
  row_.written = row_.start + blanks;
  row_.cursor = row_.written + 1;
  for (int i = 0; i < held_.length; ++i) set_byte(static_cast<uint8_t>(held_.cells[i]));
  for (int i = 0; i < held_.blanks_after; ++i) set_byte(kSpace);
}

void QuoteScreen::set_glyph(uint8_t glyph) {
  if (row_.cursor > band_columns_) {
    if (may_hold_text()) {
      hold_text();
      hold_byte(glyph);
      return;
    }
    fold_set_row(row_.space_past_edge);
    while (row_.cursor > band_columns_) fold_set_row(false);
  }
  row_.after_fold = false;
  if (row_.cursor <= row_.drawn) row_.drawn_again = true;
  row_.cells[row_.cursor - 1] = static_cast<char>(glyph);
  row_.written = std::max(row_.written, row_.cursor);
  ++row_.cursor;
}

// A byte as the band's row takes it: a glyph set in its cell; a space too, but one
// arriving past the edge is dropped, the row then folding at its edge, and one on a row
// that holds only its fold's blanks is dropped; a backspace or carriage return moves
// the cursor as a terminal does from past its last column; a bell rings.
void QuoteScreen::set_byte(uint8_t byte) {
  if (held_.holding) {
    hold_byte(byte);
    return;
  }
  switch (byte) {
    case kBell:
      row_.after_fold = false;
      console_.put_byte(kBell);
      return;
    case kBackspace:
    case kCarriageReturn:
      row_.after_fold = row_.space_past_edge = false;
      row_.overstruck = true;
      row_.cursor = band_column_after(std::min(row_.cursor, band_columns_), byte);
      return;
    case kTab:
      for (int s = 0; s < kTabBlanksOnTheBand; ++s) set_byte(kSpace);
      return;
    case kSpace:
      if (row_.cursor > band_columns_) {
        if (may_hold_text()) {
          hold_text();
          hold_byte(kSpace);
          return;
        }
        row_.space_past_edge = true;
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

// The index of the first line feed or tab in text from from on, or its size: 8 bytes at
// a time, where bytes 8, 9 and 10 become 0, 1 and 2 and a backspace among them is
// passed over.
size_t find_line_feed_or_tab(std::string_view text, size_t from) {
  const char* bytes = text.data();
  while (from + 8 <= text.size()) {
    const uint64_t marked = lanes_below(load_lanes(bytes + from) ^ (kBackspace * kLaneOnes), 3);
    if (marked == 0) {
      from += 8;
      continue;
    }
    from += static_cast<size_t>(std::countr_zero(marked)) / 8;
    if (bytes[from] != static_cast<char>(kBackspace)) return from;
    ++from;
  }
  while (from < text.size() && text[from] != static_cast<char>(kLineFeed) && text[from] != static_cast<char>(kTab))
    ++from;
  return from;
}

// On the full band a piece of the body goes to the console in runs between its line
// feeds and tabs, a tab drawn as blanks at the cursor, whatever its column: no tab stops.
void QuoteScreen::draw_full_piece(std::string_view piece) {
  static constexpr char kTabBlanks[] = "        ";
  static_assert(sizeof kTabBlanks - 1 == kTabBlanksOnTheBand);
  for (size_t start = 0; start < piece.size();) {
    const size_t at = find_line_feed_or_tab(piece, start);
    if (at > start) console_.write_text(piece.substr(start, at - start));
    if (at == piece.size()) break;
    if (piece[at] == static_cast<char>(kLineFeed)) {
      size_t feeds = 1;
      while (at + feeds < piece.size() && piece[at + feeds] == static_cast<char>(kLineFeed)) ++feeds;
      console_.start_rows(static_cast<int>(feeds));
      start = at + feeds;
      continue;
    } else {
      console_.write_text({kTabBlanks, sizeof kTabBlanks - 1});
    }
    start = at + 1;
  }
}

// The body is read in pieces, descrambled as they come; a narrow band sets its rows a
// byte at a time and draws each once it is done.
bool QuoteScreen::draw_body(int16_t length, QuoteSource& source) {
  uint8_t piece[512];
  bool whole = true;
  for (size_t left = length > 0 ? static_cast<size_t>(length) : 0; left > 0;) {
    const size_t wanted = std::min(left, sizeof piece);
    const size_t got = source.read_body({piece, wanted});
    if (narrow_) {
      for (size_t i = 0; i < got; ++i) {
        if (piece[i] == kLineFeed) {
          end_set_line(true);
        } else {
          set_byte(piece[i]);
        }
      }
    } else {
      draw_full_piece({reinterpret_cast<const char*>(piece), got});
    }
    left -= got;
    if (got < wanted) {
      whole = false;
      break;
    }
  }
  if (narrow_) end_set_line(false);
  return whole;
}

// Ends kCreditMargin columns before the band's edge where the band has room for that,
// and starts in column 1 where it has not; in a band narrower than the credit it folds
// at its spaces, as the body does.
void QuoteScreen::write_credit() {
  const int lead = std::max(0, band_columns_ - kCreditMargin - static_cast<int>(kCredit.size()));
  if (!narrow_) {
    repeat(kSpace, lead);
    console_.write_text(kCredit);
    return;
  }
  end_set_line(false);
  for (int s = 0; s < lead; ++s) set_byte(kSpace);
  for (const char c : kCredit) set_byte(static_cast<uint8_t>(c));
  end_set_line(false);
}

// In the colours already on the screen; the line feeds keep the column.
void QuoteScreen::write_lead_in(const QuoteHeader& header, bool show_number) {
  console_.set_wrap_advance(0);
  console_.set_edge_mode(TextConsole::EdgeMode::fold);
  if (show_number) console_.write_formatted(kNumberLine, {header.number});
  else console_.put_byte(kLineFeed);
}

bool QuoteScreen::draw_band(const QuoteHeader& header, QuoteSource& source) {
  band_columns_ = std::min(kBandColumns, console_.columns());
  narrow_ = band_columns_ < kBandColumns;
  // On 80 columns passing the right edge returns to column 1 of the same row; a
  // narrower band folds its rows itself, and the console waits past the edge as a
  // terminal does.
  console_.set_wrap_advance(0);
  console_.set_edge_mode(narrow_ ? TextConsole::EdgeMode::fold : TextConsole::EdgeMode::wrap);
  console_.set_background(kBandBackground);
  console_.set_text_colour(kRuleColour);
  console_.move_to(1, console_.current_row());
  repeat(kRuleGlyph, band_columns_);
  new_line();
  new_line();
  // The indent of the text's first row only, in the rule's colour, as it was ever drawn.
  console_.put_byte(kSpace);
  if (narrow_) {
    end_set_line(false);
    row_.start = row_.written = row_.drawn = 1;
    row_.cursor = 2;
  }
  console_.set_text_colour(kTextColour);
  const bool whole = draw_body(header.length, source);
  new_line();
  console_.set_text_colour(kRuleColour);
  repeat(kRuleGlyph, band_columns_);
  new_line();
  write_credit();
  return whole;
}

bool QuoteScreen::show(const QuoteHeader& header, QuoteSource& source, bool show_number) {
  write_lead_in(header, show_number);
  return draw_band(header, source);
}
