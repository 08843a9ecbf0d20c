#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "base/byte_lanes.h"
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
  // one is refused, and so is any on a file that cannot be positioned (a FIFO). A
  // record that lies in what the buffer holds is read from there: a regular file does
  // not change under its reader.
  bool seek_record(int32_t offset) {
    if (offset < 0) return false;
    const int64_t held_from = position_ - static_cast<int64_t>(end_);
    if (file_.regular && offset >= held_from && offset < position_) {
      next_ = static_cast<size_t>(offset - held_from);
      return true;
    }
    return seek_past_held(offset);
  }
  // Reads up to 9 bytes like a text line, stopping right after a stored 0x0A or at the
  // end of the file; keeps the first 8, descrambles and parses them.
  HeaderRead read_header() {
    if (end_ - next_ >= static_cast<size_t>(kHeaderBytes)) {
      // The whole header lies in the buffer, and where no stored line feed cuts its
      // text (the usual case), its 8 bytes are descrambled at once.
      uint64_t stored;
      std::memcpy(&stored, buffer_.data() + next_, sizeof stored);
      if (lanes_below(stored ^ (kStoredLineFeed * kLaneOnes), 1) == 0) {
        next_ += kHeaderBytes;
        const uint64_t plain = lanes_plus(stored, kScrambleOffset);
        char text[kHeaderTextBytes];
        std::memcpy(text, &plain, sizeof text);
        return parsed_header(text);
      }
    }
    return read_header_by_bytes();
  }
  // The next out.size() bytes, descrambled, into out; fewer where the file ends.
  size_t read_body(std::span<uint8_t> out);
  // The same bytes as they are stored: in the buffer where it holds them all, else in
  // out. Fewer where the file ends; valid until the next read.
  std::span<const uint8_t> stored_body(std::span<uint8_t> out) {
    if (end_ - next_ < out.size()) return stored_body_across(out);
    const std::span<const uint8_t> held = buffer_.subspan(next_, out.size());
    next_ += out.size();
    return held;
  }

 private:
  static constexpr uint8_t kStoredLineFeed = 0x0A;

  static HeaderRead parsed_header(const char (&text)[kHeaderTextBytes]);
  bool seek_past_held(int32_t offset);
  HeaderRead read_header_by_bytes();
  std::span<const uint8_t> stored_body_across(std::span<uint8_t> out);
  bool refill();

  const LibraryFile& file_;
  std::span<uint8_t> buffer_;
  int64_t position_ = 0;  // of buffer_[end_]: where the next read starts
  size_t next_ = 0;
  size_t end_ = 0;
};

// Checks a record's header and the body's reach, once the offset is known to lie inside
// the quote file of quote_size bytes (-1: not known).
inline LibraryDamage check_record(int32_t offset, const HeaderRead& read, int64_t quote_size) {
  if (read.damage != LibraryDamage::none) return read.damage;
  if (quote_size >= 0 && read.header.length > 0 && int64_t{offset} + kHeaderBytes + read.header.length > quote_size)
    return LibraryDamage::body_past_end;
  return LibraryDamage::none;
}
