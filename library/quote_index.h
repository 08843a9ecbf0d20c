#pragma once

#include <cstdint>
#include <cstdio>

// The index file: entry k holds the 32-bit signed little-endian offset of one record,
// at bytes 4k to 4k+3.
class QuoteIndex {
 public:
  QuoteIndex(FILE* file, const char* path) : file_(file), path_(path) {}

  // The size of the file at the index path, in bytes; -1 when it cannot be learned.
  int64_t file_size() const;
  // The size divided by 4 in 32-bit signed arithmetic, cut to 16 bits: an index of
  // 2^17 bytes or more wraps to a negative count. 0 when the size cannot be learned.
  int16_t entry_count() const { return entry_count_for_size(file_size()); }
  static int16_t entry_count_for_size(int64_t size);
  // Positions the file at byte 4k modulo 65,536.
  bool seek_entry(int16_t k);
  // The next 4 bytes as a little-endian signed integer. Bytes the file cannot supply
  // count as 0, and whole turns false.
  int32_t read_offset(bool& whole);

 private:
  FILE* file_;
  const char* path_;
};
