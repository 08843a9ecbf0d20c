#pragma once

#include <cstdint>
#include <span>

#include "library/library_file.h"

// The index file: entry k holds the 32-bit signed little-endian offset of one record,
// at bytes 4k to 4k+3. Read with pread(2) at a position of its own, so one system call
// reads an entry, or from the bytes read ahead into room the caller gives.
class QuoteIndex {
 public:
  explicit QuoteIndex(const LibraryFile& file) : file_(file) {}

  // The size divided by 4 in 32-bit signed arithmetic, cut to 16 bits: an index of
  // 2^17 bytes or more wraps to a negative count. 0 when the size is not known.
  int16_t entry_count() const { return entry_count_for_size(file_.size); }
  // Positions the file at byte 4k modulo 65,536. Only a file that cannot be positioned
  // at all (a FIFO, a socket) refuses.
  bool seek_entry(int16_t k);
  // The next 4 bytes as a little-endian signed integer. Bytes the file cannot supply
  // count as 0, and whole turns false.
  int32_t read_offset(bool& whole);
  // Reads the file's first bytes into room at once (a walk over every entry then makes
  // no more system calls). False when the read fails.
  bool read_ahead(std::span<uint8_t> room);

 private:
  static int16_t entry_count_for_size(int64_t size);

  LibraryFile file_;
  int64_t position_ = 0;
  std::span<const uint8_t> ahead_;
};
