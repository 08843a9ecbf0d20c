#include "screen/quote_screen.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "screen/quote_layout.h"
#include "screen/screen_bytes.h"

namespace {

constexpr uint8_t kSpace = 32;

}  // namespace

// A new line starts at column 1 of the next row and paints that row in the band's
// colours before anything is written on it.
void QuoteScreen::new_line() {
  fold_pending_ = false;
  console_.put_byte(kCarriageReturn);
  console_.put_byte(kLineFeed);
  console_.clear_to_line_end();
}

// A row's worth of one glyph, written as one run.
void QuoteScreen::repeat(uint8_t byte, int times) {
  char run[kBandColumns];
  std::memset(run, byte, sizeof run);
  for (; times > 0; times -= kBandColumns)
    console_.write_text({run, static_cast<size_t>(std::min(times, kBandColumns))});
}

void QuoteScreen::rule() { repeat(kRuleGlyph, band_columns_); }

// With the wrap advance at 0, a glyph in the last column returns the cursor to column 1
// of its own row. On 80 columns the next glyph of the band overwrites that row's start,
// as libraries made for 80 columns expect. In a narrower band, and in the lines above the
// band, the next glyph goes on a new row instead, as a terminal's own wrap puts it.
void QuoteScreen::write_glyphs(std::string_view glyphs, Fold fold) {
  if (fold == Fold::never) {
    console_.write_text(glyphs);
    return;
  }
  while (!glyphs.empty()) {
    if (fold_pending_) {
      console_.put_byte(kLineFeed);
      if (fold == Fold::onto_band_row) console_.clear_to_line_end();
      fold_pending_ = false;
    }
    const size_t room = static_cast<size_t>(console_.columns() - console_.current_column() + 1);
    const size_t n = std::min(room, glyphs.size());
    console_.write_text(glyphs.substr(0, n));
    if (console_.current_column() == 1) fold_pending_ = true;
    glyphs.remove_prefix(n);
  }
}

// A bell, a backspace or a carriage return acts on the screen; only the bell leaves a
// pending fold as it was.
void QuoteScreen::act(uint8_t byte) {
  if (byte != kBell) fold_pending_ = false;
  console_.put_byte(byte);
}

bool QuoteScreen::draw_body(int16_t length, QuoteSource& source) {
  const Fold fold = band_columns_ < kBandColumns ? Fold::onto_band_row : Fold::never;
  // Glyphs are gathered into runs of up to a row, so that each run is drawn at once.
  char run[kBandColumns];
  size_t held = 0;
  auto draw_run = [&] {
    write_glyphs({run, held}, fold);
    held = 0;
  };
  bool whole = true;
  for (int i = 0; i < length; ++i) {
    const int byte = source.next_body_byte();
    if (byte < 0) {
      whole = false;
      break;
    }
    if (byte == kTab) {
      // 8 spaces at the cursor, whatever its column: no tab stops.
      for (int s = 0; s < kTabSpaces; ++s) {
        if (held == sizeof run) draw_run();
        run[held++] = ' ';
      }
    } else if (moves_the_cursor(static_cast<uint8_t>(byte))) {
      draw_run();
      if (byte == kLineFeed) {
        new_line();
      } else {
        act(static_cast<uint8_t>(byte));
      }
    } else {
      if (held == sizeof run) draw_run();
      run[held++] = static_cast<char>(byte);
    }
  }
  draw_run();
  return whole;
}

// Ends kCreditMargin columns before the band's edge where the band has room for that,
// starts in column 1 where it has not, and is cut at the edge only when it cannot fit.
void QuoteScreen::write_credit() {
  const int length = static_cast<int>(kCredit.size());
  repeat(kSpace, std::max(0, band_columns_ - kCreditMargin - length));
  console_.write_text(kCredit.substr(0, static_cast<size_t>(std::min(length, band_columns_))));
}

// In the colours already on the screen; the line feeds keep the column.
void QuoteScreen::write_lead_in(const QuoteHeader& header, bool show_number) {
  console_.set_wrap_advance(0);
  fold_pending_ = false;
  if (!show_number) {
    console_.put_byte(kLineFeed);
    return;
  }
  // The number line, with the number in place of its %d: 8 characters hold every
  // 16-bit number.
  static_assert(kNumberLine.front() == '\n' && kNumberLine.back() == '\n' &&
                kNumberLine.substr(kNumberLine.size() - 3) == "%d\n");
  const size_t mark = kNumberLine.find("%d");
  char digits[8];
  const char* end = std::to_chars(digits, digits + sizeof digits, header.number).ptr;
  console_.put_byte(kLineFeed);
  write_glyphs(kNumberLine.substr(1, mark - 1), Fold::onto_next_row);
  write_glyphs({digits, static_cast<size_t>(end - digits)}, Fold::onto_next_row);
  console_.put_byte(kLineFeed);
}

bool QuoteScreen::draw_band(const QuoteHeader& header, QuoteSource& source) {
  band_columns_ = std::min(kBandColumns, console_.columns());
  fold_pending_ = false;
  // Passing the right edge returns to column 1 of the same row.
  console_.set_wrap_advance(0);
  console_.set_background(kBandBackground);
  console_.set_text_colour(kRuleColour);
  console_.move_to(1, console_.current_row());
  rule();
  new_line();
  new_line();
  console_.put_byte(kSpace);  // the indent of the text's first row only
  console_.set_text_colour(kTextColour);
  const bool whole = draw_body(header.length, source);
  new_line();
  console_.set_text_colour(kRuleColour);
  rule();
  new_line();
  write_credit();
  return whole;
}

bool QuoteScreen::show(const QuoteHeader& header, QuoteSource& source, bool show_number) {
  write_lead_in(header, show_number);
  return draw_band(header, source);
}
