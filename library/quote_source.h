#pragma once

#include <cstdint>
#include <cstdio>

#include "library/library_damage.h"
#include "library/quote_header.h"

struct HeaderRead {
  QuoteHeader header;
  // none, header_cut_by_line_feed, header_cut_by_end or header_without_numbers.
  LibraryDamage damage = LibraryDamage::none;
};

// The quote file, read through one buffered stream: a record's header, then its body
// one byte at a time from the same stream with no positioning between.
class QuoteSource {
 public:
  explicit QuoteSource(FILE* file) : file_(file) {}

  // The size of the open file in bytes; -1 when it cannot be learned.
  int64_t file_size() const;
  // Positions the file at offset. A position past the end is no failure; a negative
  // one is refused.
  bool seek_record(int32_t offset);
  // Reads up to 9 bytes like a text line, stopping right after a stored 0x0A or at the
  // end of the file; keeps the first 8, descrambles and parses them.
  HeaderRead read_header();
  // The next byte, descrambled; -1 at the end of the file.
  int next_body_byte();

 private:
  static constexpr int kLineBufferBytes = 10;
  FILE* file_;
  // Like the line buffer it models, it keeps what an earlier read left in it.
  uint8_t line_[kLineBufferBytes] = {};
};

// Checks a record before it is drawn: offset at or past the end, a damaged header, a
// body that runs past the end. quote_size is the quote file's size.
LibraryDamage check_record(int32_t offset, const HeaderRead& read, int64_t quote_size);
