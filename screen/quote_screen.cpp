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

// A row the setter is done with: the first row's indent is on the screen already,
// unless an overstrike reached it; the rows a line folds onto each start a band row.
void QuoteScreen::take_row(const SetRow& row) {
  size_t from = static_cast<size_t>(row.start);
  if (row.start_overwritten) {
    console_.put_byte(kCarriageReturn);
    from = 0;
  }
  if (row.cells.size() > from) console_.write_text(row.cells.substr(from));
  if (!row.ends_line) new_line();
}

void QuoteScreen::ring() { console_.put_byte(kBell); }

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
// feeds and tabs, a tab drawn as the blanks the band gives it from the cursor's column.
void QuoteScreen::draw_full_piece(std::string_view piece) {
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
      repeat(kSpace, tab_blanks_from(console_.current_column()));
    }
    start = at + 1;
  }
}

// A piece of the body on a narrow band: its lines to the setter, each line feed ending
// one and starting a band row.
void QuoteScreen::set_narrow_piece(std::string_view piece) {
  for (size_t start = 0; start < piece.size();) {
    const void* feed = std::memchr(piece.data() + start, kLineFeed, piece.size() - start);
    const size_t end = feed == nullptr ? piece.size() : static_cast<size_t>(static_cast<const char*>(feed) - piece.data());
    setter_->put(piece.substr(start, end - start));
    if (end == piece.size()) break;
    setter_->end_line();
    new_line();
    setter_->start_line(0);
    start = end + 1;
  }
}

// The body is read in pieces, descrambled as they come; a narrow band draws each row
// once the setter is done with it.
bool QuoteScreen::draw_body(int16_t length, QuoteSource& source) {
  uint8_t piece[512];
  bool whole = true;
  for (size_t left = length > 0 ? static_cast<size_t>(length) : 0; left > 0;) {
    const size_t wanted = std::min(left, sizeof piece);
    const size_t got = source.read_body({piece, wanted});
    if (narrow_) {
      set_narrow_piece({reinterpret_cast<const char*>(piece), got});
    } else {
      draw_full_piece({reinterpret_cast<const char*>(piece), got});
    }
    left -= got;
    if (got < wanted) {
      whole = false;
      break;
    }
  }
  if (narrow_) setter_->end_line();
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
  setter_->start_line(0);
  for (int s = 0; s < lead; ++s) setter_->put_byte(kSpace);
  setter_->put(kCredit);
  setter_->end_line();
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
  for (int s = 0; s < kFirstRowIndent; ++s) console_.put_byte(kSpace);
  if (narrow_) {
    setter_.emplace(band_columns_, static_cast<RowSink&>(*this));
    setter_->start_line(kFirstRowIndent);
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
