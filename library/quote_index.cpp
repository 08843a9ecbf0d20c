/*
 * Turns a size into the 16-bit entry count and reads offsets with pread, singly or ahead into the
 * caller's room.
 */
#include "library/quote_index.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "format/index_entry.h"
#include "format/library_format.h"

int16_t QuoteIndex::entry_count_for_size(int64_t size) {
  if (size < 0) return 0;
  const int32_t size32 = static_cast<int32_t>(static_cast<uint32_t>(size & 0xFFFFFFFF));
  const int32_t entries = size32 / kIndexEntryBytes;
  // 262,144 bytes make 65,536 entries, whose low 16 bits give a count of 0.
  return static_cast<int16_t>(static_cast<uint16_t>(entries & 0xFFFF));
}

bool QuoteIndex::seek_file(uint16_t position) { return lseek(file_.fd(), position, SEEK_SET) >= 0; }

int32_t QuoteIndex::read_offset_from_file(bool& whole) {
  uint8_t bytes[kIndexEntryBytes] = {};
  const ssize_t n = pread(file_.fd(), bytes, sizeof bytes, position_);
  whole = n == static_cast<ssize_t>(sizeof bytes);
  // A short read advances by what came, a failed one not at all.
  if (n > 0) position_ += n;
  return decode_index_entry(bytes);
}

bool QuoteIndex::read_ahead(std::span<uint8_t> room) {
  size_t held = 0;
  while (held < room.size()) {
    const ssize_t n = pread(file_.fd(), room.data() + held, room.size() - held, static_cast<off_t>(held));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    held += static_cast<size_t>(n);
  }
  // ahead_ views room without copying, so room must outlive the reads.
  ahead_ = room.first(held);
  return true;
}
