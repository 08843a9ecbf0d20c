#include "screen/quote_screen.h"

#include "screen/quote_layout.h"

namespace {

constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kTab = 9;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kSpace = 32;

}  // namespace

// A new line starts at column 1 of the next row and paints that row in the band's
// colours before anything is written on it.
void QuoteScreen::new_line() {
  console_.put_byte(kCarriageReturn);
  console_.put_byte(kLineFeed);
  console_.clear_to_line_end();
}

void QuoteScreen::repeat(uint8_t byte, int times) {
  for (int i = 0; i < times; ++i) console_.put_byte(byte);
}

void QuoteScreen::rule() { repeat(kRuleGlyph, kBandColumns); }

bool QuoteScreen::draw_body(int16_t length, QuoteSource& source) {
  for (int i = 0; i < length; ++i) {
    const int byte = source.next_body_byte();
    if (byte < 0) return false;
    if (byte == kLineFeed) {
      new_line();
    } else if (byte == kTab) {
      repeat(kSpace, kTabSpaces);  // at the cursor, whatever its column: no tab stops
    } else {
      console_.put_byte(static_cast<uint8_t>(byte));
    }
  }
  return true;
}

bool QuoteScreen::show(const QuoteHeader& header, QuoteSource& source, bool show_number) {
  // From here on, passing the right edge returns to column 1 of the same row.
  console_.set_wrap_advance(0);
  // In the colours already on the screen; the line feeds keep the column.
  if (show_number) {
    console_.write_formatted(kNumberLine, {header.number});
  } else {
    console_.write_text("\n");
  }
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
  repeat(kSpace, kCreditIndent);
  console_.write_text(kCredit);
  return whole;
}
