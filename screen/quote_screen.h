#pragma once

#include "library/quote_header.h"
#include "library/quote_source.h"
#include "screen/text_console.h"

// Draws one quotation on the console: an optional number line, then a blue band ruled
// in cyan above and below, holding the text in white, and the credit line under it.
// The body is streamed from the source, each byte drawn before the next is read.
class QuoteScreen {
 public:
  explicit QuoteScreen(TextConsole& console) : console_(console) {}

  // Returns with the cursor at the end of the credit line. False when the quote file
  // ended before the body's length: the body stops there and the frame is closed.
  bool show(const QuoteHeader& header, QuoteSource& source, bool show_number);

 private:
  void new_line();
  void rule();
  void repeat(uint8_t byte, int times);
  bool draw_body(int16_t length, QuoteSource& source);

  TextConsole& console_;
};
