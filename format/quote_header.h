#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "format/library_format.h"

struct QuoteHeader {
  int16_t number = 0;
  int16_t length = 0;

  friend bool operator==(const QuoteHeader&, const QuoteHeader&) = default;
};

struct HeaderParse {
  QuoteHeader header;
  // How many of the two numbers were found: a field with no digit stores nothing and
  // ends the parse, so header keeps 0 there.
  int numbers = 0;
};

// Parses the descrambled header text as "%d %d ": white space is bytes 9-13 and 32; a
// sign must be followed directly by a digit; a value keeps its low 16 bits, so 32,768
// and more wrap to negative numbers; the text ends at its first byte 0 or after 8 bytes;
// anything after the second number is ignored.
HeaderParse parse_header(std::string_view text);

// The 8 bytes of header text for a record, plain: number, one space, length, padded
// with spaces. False when they do not fit.
bool write_header_text(int number, int length, char (&out)[kHeaderTextBytes]);

// A record's whole header, plain: its text, or 8 bytes 0 where the numbers do not fit
// (a record no reader takes), then the byte a reader ignores, a line feed.
void write_record_header(int number, int length, char (&out)[kHeaderBytes]);
