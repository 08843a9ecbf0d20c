#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "format/index_entry.h"
#include "format/library_format.h"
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
  bool seek_entry(int16_t k) {
    const uint16_t position = static_cast<uint16_t>((k * kIndexEntryBytes) & 0xFFFF);
    if (!file_.regular && !seek_file(position)) return false;
    position_ = position;
    return true;
  }
  // The next 4 bytes as a little-endian signed integer. Bytes the file cannot supply
  // count as 0, and whole turns false.
  int32_t read_offset(bool& whole) {
    if (position_ + kIndexEntryBytes > static_cast<int64_t>(ahead_.size())) return read_offset_from_file(whole);
    uint8_t bytes[kIndexEntryBytes];
    std::memcpy(bytes, ahead_.data() + position_, sizeof bytes);
    whole = true;
    position_ += kIndexEntryBytes;
    return decode_index_entry(bytes);
  }
  // Reads the file's first bytes into room at once (a walk over every entry then makes
  // no more system calls). False when the read fails.
  bool read_ahead(std::span<uint8_t> room);

 private:
  static int16_t entry_count_for_size(int64_t size);
  bool seek_file(uint16_t position);
  int32_t read_offset_from_file(bool& whole);

  const LibraryFile& file_;
  int64_t position_ = 0;
  std::span<const uint8_t> ahead_;
};
