#pragma once

#include <cstdint>

#include <sys/stat.h>

#include "library/library_damage.h"
#include "library/library_format.h"
#include "library/quote_header.h"

struct HeaderRead {
  QuoteHeader header;
  // none, header_cut_by_line_feed, header_cut_by_end or header_without_numbers.
  LibraryDamage damage = LibraryDamage::none;
};

// The quote file, read with pread(2) through one buffer: a record's header, then its
// body one byte at a time from the same buffer, refilled from where it ends. The first
// read takes the header and the body's start together.
class QuoteSource {
 public:
  explicit QuoteSource(int fd) : fd_(fd) {}
  // With what fstat(2) of fd gave, so that the file is not asked again.
  QuoteSource(int fd, const struct stat& info);

  // The size of the open file in bytes; -1 when it cannot be learned.
  int64_t file_size();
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

 private:
  bool refill();

  static constexpr int kLineBufferBytes = 10;
  static constexpr int kBufferBytes = 4096;
  int fd_;
  // Learned by the size query: a regular file is positioned without a system call.
  int64_t size_ = kSizeNotAsked;
  bool regular_ = false;
  static constexpr int64_t kSizeNotAsked = -2;
  int64_t position_ = 0;  // of buffer_[end_]: where the next read starts
  int next_ = 0;
  int end_ = 0;
  uint8_t buffer_[kBufferBytes];
  // Like the line buffer it models, it keeps what an earlier read left in it.
  uint8_t line_[kLineBufferBytes] = {};
};

// Checks a record before it is drawn: offset at or past the end, a damaged header, a
// body that runs past the end. quote_size is the quote file's size.
LibraryDamage check_record(int32_t offset, const HeaderRead& read, int64_t quote_size);
