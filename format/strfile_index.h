#pragma once

#include <cstdint>
#include <string_view>

// Whether a file is a strfile index (fortune's .dat), by its first 24 bytes and its size:
// a header of big-endian 32-bit numbers (version 1 or 2, the count of quotations, the
// longest, the shortest, the flags), the delimiter and three bytes of padding, then one
// 32-bit offset for each quotation and one past the last.
inline bool is_strfile_index(std::string_view start, int64_t file_size) {
  if (start.size() < 24) return false;
  auto number = [&](size_t at) {
    uint32_t n = 0;
    for (size_t i = 0; i < 4; ++i) n = n << 8 | static_cast<uint8_t>(start[at + i]);
    return n;
  };
  const uint32_t version = number(0), count = number(4);
  return (version == 1 || version == 2) && file_size == 24 + 4 * (int64_t{count} + 1);
}
