#pragma once

#include <string_view>

#include "layout/band.h"
#include "format/quote_header.h"
#include "library/quote_source.h"
#include "screen/text_console.h"

// Draws one quotation on the console: an optional number line, then a blue band ruled
// in cyan above and below, holding the text in white, and the credit line under it.
// The body is streamed from the source, each byte drawn before the next is read.
//
// The band is 80 columns wide, and a row longer than that overwrites its own start, as
// libraries made for 80 columns expect. In a window narrower than that the band is as
// wide as the window: each row of the body and of the credit is set as it stands and
// drawn once it is done, and a row that would pass the edge folds by the layout's fold
// onto a new band row, painted first. Spaces past the edge are dropped, the cursor
// waiting there. A line whose leading blanks would push its text past the edge is set
// flush right where the text fits the row, and loses its blanks where it does not and
// they are too wide to repeat. The lines above the band wrap as the terminal wraps.
class QuoteScreen {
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
  // The row of a narrow band being set: its cells as they stand and the cursor, which
  // waits past the last column after a glyph there.
  struct SetRow {
    char cells[kBandColumns];
    int start = 0;            // the cells before the line's own (the first row's indent)
    int written = 0;          // the cells from column 1 that hold something to draw
    int drawn = 0;            // the cells from column 1 already on the screen
    bool drawn_again = false; // one of those has been written since
    int cursor = 1;           // 1 to the band's width + 1
    size_t fixed = 0;         // the blanks a fold began the row with
    int line_indent = -1;     // the blanks that began the line's first row, once it folds
    bool after_fold = false;  // the row holds only its fold's blanks: spaces are dropped
    bool space_past_edge = false;  // a space arrived past the edge: the row folds there
    bool overstruck = false;  // a backspace or carriage return moved back on the line
    bool set_aside = false;   // the line's leading blanks were weighed: not again
  };
  // The line's text after its leading blanks, held back once those blanks would push it
  // past the edge, until it is known whether it fits the row by itself.
  struct HeldText {
    bool holding = false;
    int leading = 0;        // the line's leading blanks
    char cells[kBandColumns];
    int length = 0;         // up to the last glyph
    int blanks_after = 0;   // blanks after it, not yet in cells
  };

  void new_line();
  void repeat(uint8_t byte, int times);
  bool draw_body(int16_t length, QuoteSource& source);
  void draw_full_piece(std::string_view piece);
  void write_credit();
  // The narrow band's setting: a byte of the body or the credit; the row drawn, and the
  // line ended or not; the fold of a full row; the text held back and let go.
  void set_byte(uint8_t byte);
  void set_glyph(uint8_t glyph);
  void draw_set_row(size_t cells);
  void end_set_line(bool with_new_line);
  void fold_set_row(bool at_edge);
  void start_set_line();
  bool may_hold_text() const;
  void hold_text();
  void hold_byte(uint8_t byte);
  void set_flush_right();
  void let_text_go();

  TextConsole& console_;
  int band_columns_ = 0;
  bool narrow_ = false;
  SetRow row_;
  HeldText held_;
};
