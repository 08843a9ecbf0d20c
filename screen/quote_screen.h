#pragma once

#include <optional>
#include <string_view>

#include "layout/band.h"
#include "layout/row_setter.h"
#include "format/quote_header.h"
#include "library/quote_source.h"
#include "screen/text_console.h"

// Draws one quotation on the console: an optional number line, then a blue band ruled
// in cyan above and below, holding the text in white, and the credit line under it.
// The body is streamed from the source, each byte drawn before the next is read.
//
// The band is 80 columns wide, and a row longer than that overwrites its own start, as
// libraries made for 80 columns expect. In a window narrower than that the band is as
// wide as the window: the body and the credit go through the row setter, and each row
// it hands on is drawn on a new band row, painted first. The lines above the band wrap
// as the terminal wraps.
class QuoteScreen final : private RowSink {
 public:
  explicit QuoteScreen(TextConsole& console) : console_(console) {}

  // Returns with the cursor at the end of the credit line. False when the quote file
  // ended before the body's length: the body stops there and the frame is closed.
  bool show(const QuoteHeader& header, QuoteSource& source, bool show_number);

  // The two parts of show: the lines above the band, in the colours found on the
  // screen, and the band from column 1 of the row where the first part left the cursor.
  // Apart, as a seam for the tests, which draw the lead-in on the whole screen and the
  // band on a window of it.
  void write_lead_in(const QuoteHeader& header, bool show_number);
  bool draw_band(const QuoteHeader& header, QuoteSource& source);

 private:
  void new_line();
  void repeat(uint8_t byte, int times);
  bool draw_body(int16_t length, QuoteSource& source);
  void draw_full_piece(std::string_view piece);
  void set_narrow_piece(std::string_view piece);
  void write_credit();
  // A narrow band's rows, as the row setter hands them on.
  void take_row(const SetRow& row) override;
  void ring() override;

  TextConsole& console_;
  int band_columns_ = 0;
  bool narrow_ = false;
  std::optional<RowSetter> setter_;
};
