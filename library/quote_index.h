#pragma once

#include <cstdint>

#include <sys/stat.h>

// The index file: entry k holds the 32-bit signed little-endian offset of one record,
// at bytes 4k to 4k+3. Read with pread(2) at a position of its own, so one system call
// reads an entry.
class QuoteIndex {
 public:
  QuoteIndex(int fd, const char* path) : fd_(fd), path_(path) {}
  // With what stat(2) of path gave, so that the file system is not asked again.
  QuoteIndex(int fd, const char* path, const struct stat& info);

  // The size of the file at the index path, in bytes; -1 when it cannot be learned.
  // Asked once.
  int64_t file_size();
  // The size divided by 4 in 32-bit signed arithmetic, cut to 16 bits: an index of
  // 2^17 bytes or more wraps to a negative count. 0 when the size cannot be learned.
  int16_t entry_count() { return entry_count_for_size(file_size()); }
  static int16_t entry_count_for_size(int64_t size);
  // Positions the file at byte 4k modulo 65,536. Only a file that cannot be positioned
  // at all (a FIFO, a socket) refuses.
  bool seek_entry(int16_t k);
  // The next 4 bytes as a little-endian signed integer. Bytes the file cannot supply
  // count as 0, and whole turns false.
  int32_t read_offset(bool& whole);

 private:
  int fd_;
  const char* path_;
  int64_t position_ = 0;
  // What the size query learned of the file: its size, and whether it is a regular
  // file, which a position never fails on.
  int64_t size_ = kSizeNotAsked;
  bool regular_ = false;
  static constexpr int64_t kSizeNotAsked = -2;
};
