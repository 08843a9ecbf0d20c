#include "screen/quote_screen.h"

#include <algorithm>
#include <cstring>

#include "screen/quote_layout.h"
#include "layout/column_step.h"

namespace {

constexpr uint8_t kSpace = 32;

}  // namespace

// A new line starts at column 1 of the next row and paints that row in the band's
// colours before anything is written on it.
void QuoteScreen::new_line() {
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

bool QuoteScreen::draw_body(int16_t length, QuoteSource& source) {
  // Glyphs are gathered into runs of up to a row, so that each run is drawn at once.
  char run[kBandColumns];
  size_t held = 0;
  auto draw_run = [&] {
    console_.write_text({run, held});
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
    } else if (byte == kLineFeed) {
      draw_run();
      new_line();
    } else {
      if (held == sizeof run) draw_run();
      run[held++] = static_cast<char>(byte);
    }
  }
  draw_run();
  return whole;
}

// Ends kCreditMargin columns before the band's edge where the band has room for that,
// and starts in column 1 where it has not; in a band narrower than the credit it folds
// at its spaces, as the body does.
void QuoteScreen::write_credit() {
  repeat(kSpace, std::max(0, band_columns_ - kCreditMargin - static_cast<int>(kCredit.size())));
  console_.write_text(kCredit);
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
  // On 80 columns passing the right edge returns to column 1 of the same row; in a
  // narrower band a row folds onto the next.
  console_.set_wrap_advance(0);
  console_.set_edge_mode(band_columns_ < kBandColumns ? TextConsole::EdgeMode::fold_band
                                                      : TextConsole::EdgeMode::wrap);
  console_.set_background(kBandBackground);
  console_.set_text_colour(kRuleColour);
  console_.move_to(1, console_.current_row());
  repeat(kRuleGlyph, band_columns_);
  new_line();
  new_line();
  console_.put_byte(kSpace);  // the indent of the text's first row only
  console_.set_text_colour(kTextColour);
  const bool whole = draw_body(header.length, source);
  new_line();
  console_.set_text_colour(kRuleColour);
  repeat(kRuleGlyph, band_columns_);
  new_line();
  write_credit();
  console_.settle();
  return whole;
}

bool QuoteScreen::show(const QuoteHeader& header, QuoteSource& source, bool show_number) {
  write_lead_in(header, show_number);
  return draw_band(header, source);
}
