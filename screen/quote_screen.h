#pragma once

#include <string_view>

#include "library/quote_header.h"
#include "library/quote_source.h"
#include "screen/text_console.h"

// Draws one quotation on the console: an optional number line, then a blue band ruled
// in cyan above and below, holding the text in white, and the credit line under it.
// The body is streamed from the source, each byte drawn before the next is read.
//
// The band is 80 columns wide. In a window narrower than that it is as wide as the
// window, and a row of text longer than the band folds onto the next band row instead
// of overwriting its own start.
class QuoteScreen {
 public:
  explicit QuoteScreen(TextConsole& console) : console_(console) {}

  // Returns with the cursor at the end of the credit line. False when the quote file
  // ended before the body's length: the body stops there and the frame is closed.
  bool show(const QuoteHeader& header, QuoteSource& source, bool show_number);

  // The two parts of show: the lines above the band, in the colours found on the
  // screen, and the band from column 1 of the row where the first part left the cursor.
  void write_lead_in(const QuoteHeader& header, bool show_number);
  bool draw_band(const QuoteHeader& header, QuoteSource& source);

 private:
  void new_line();
  void rule();
  void repeat(uint8_t byte, int times);
  // What a glyph after one in the last column does: overwrite the row's start, or go on
  // the next row, painted as a band row or not.
  enum class Fold { never, onto_next_row, onto_band_row };
  void write_glyphs(std::string_view glyphs, Fold fold);
  void act(uint8_t byte);
  bool draw_body(int16_t length, QuoteSource& source);
  void write_credit();

  TextConsole& console_;
  int band_columns_ = 0;
  // A glyph filled the last column, and the next one is to go on a new row.
  bool fold_pending_ = false;
};
