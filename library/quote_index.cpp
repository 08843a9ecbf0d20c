#include "library/quote_index.h"

#include <sys/stat.h>

#include "library/library_format.h"

int64_t QuoteIndex::file_size() const {
  struct stat info {};
  if (stat(path_, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

int16_t QuoteIndex::entry_count_for_size(int64_t size) {
  if (size < 0) return 0;
  const int32_t size32 = static_cast<int32_t>(static_cast<uint32_t>(size & 0xFFFFFFFF));
  const int32_t entries = size32 / kIndexEntryBytes;
  return static_cast<int16_t>(static_cast<uint16_t>(entries & 0xFFFF));
}

bool QuoteIndex::seek_entry(int16_t k) {
  const uint16_t position = static_cast<uint16_t>((k * kIndexEntryBytes) & 0xFFFF);
  return std::fseek(file_, position, SEEK_SET) == 0;
}

int32_t QuoteIndex::read_offset(bool& whole) {
  uint8_t bytes[kIndexEntryBytes] = {};
  whole = std::fread(bytes, 1, sizeof bytes, file_) == sizeof bytes;
  const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}
