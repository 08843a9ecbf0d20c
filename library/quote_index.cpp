#include "library/quote_index.h"

#include <unistd.h>

#include "library/library_format.h"

QuoteIndex::QuoteIndex(int fd, const char* path, const struct stat& info)
    : fd_(fd), path_(path), size_(static_cast<int64_t>(info.st_size)), regular_(S_ISREG(info.st_mode)) {}

int64_t QuoteIndex::file_size() {
  if (size_ != kSizeNotAsked) return size_;
  struct stat info {};
  if (stat(path_, &info) != 0) return -1;
  regular_ = S_ISREG(info.st_mode);
  size_ = static_cast<int64_t>(info.st_size);
  return size_;
}

int16_t QuoteIndex::entry_count_for_size(int64_t size) {
  if (size < 0) return 0;
  const int32_t size32 = static_cast<int32_t>(static_cast<uint32_t>(size & 0xFFFFFFFF));
  const int32_t entries = size32 / kIndexEntryBytes;
  return static_cast<int16_t>(static_cast<uint16_t>(entries & 0xFFFF));
}

bool QuoteIndex::seek_entry(int16_t k) {
  const uint16_t position = static_cast<uint16_t>((k * kIndexEntryBytes) & 0xFFFF);
  if (!regular_ && lseek(fd_, position, SEEK_SET) < 0) return false;
  position_ = position;
  return true;
}

int32_t QuoteIndex::read_offset(bool& whole) {
  uint8_t bytes[kIndexEntryBytes] = {};
  const ssize_t n = pread(fd_, bytes, sizeof bytes, position_);
  whole = n == static_cast<ssize_t>(sizeof bytes);
  if (n > 0) position_ += n;
  const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}
