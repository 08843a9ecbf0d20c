#pragma once

#include <cstdint>
#include <span>

#include "format/library_damage.h"
#include "library/library_file.h"
#include "format/library_format.h"
#include "format/quote_header.h"

struct HeaderRead {
  QuoteHeader header;
  // none, header_cut_by_line_feed, header_cut_by_end or header_without_numbers.
  LibraryDamage damage = LibraryDamage::none;
};

// The quote file, read with pread(2) through one buffer that the caller gives: a
// record's header, then its body from the same buffer, refilled from where it ends. The
// first read takes the header and the body's start together; a buffer of 64 KiB
// holds many records, so a walk over a library makes few system calls.
class QuoteSource {
 public:
  QuoteSource(const LibraryFile& file, std::span<uint8_t> buffer) : file_(file), buffer_(buffer) {}

  // Positions the file at offset. A position past the end is no failure; a negative
  // one is refused, and so is any on a file that cannot be positioned (a FIFO).
  bool seek_record(int32_t offset);
  // Reads up to 9 bytes like a text line, stopping right after a stored 0x0A or at the
  // end of the file; keeps the first 8, descrambles and parses them.
  HeaderRead read_header();
  // The next byte, descrambled; -1 at the end of the file.
  int next_body_byte() {
    if (next_ == end_ && !refill()) return -1;
    return descramble(buffer_[next_++]);
  }
  // The next out.size() bytes, descrambled, into out; fewer where the file ends.
  size_t read_body(std::span<uint8_t> out);
  // The same bytes as they are stored: in the buffer where it holds them all, else in
  // out. Fewer where the file ends; valid until the next read.
  std::span<const uint8_t> stored_body(std::span<uint8_t> out);

 private:
  bool refill();

  LibraryFile file_;
  std::span<uint8_t> buffer_;
  int64_t position_ = 0;  // of buffer_[end_]: where the next read starts
  size_t next_ = 0;
  size_t end_ = 0;
};

// Checks a record's header and the body's reach, once the offset is known to lie inside
// the quote file of quote_size bytes (-1: not known).
LibraryDamage check_record(int32_t offset, const HeaderRead& read, int64_t quote_size);
