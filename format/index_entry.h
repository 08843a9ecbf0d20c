/*
 * Turns a record offset into the four bytes of an index entry, lowest first, and back.
 */
#pragma once

#include <cstdint>

#include "format/library_format.h"

// An index entry: a record's offset as 32 bits, signed, little-endian.
constexpr int32_t decode_index_entry(const uint8_t (&bytes)[kIndexEntryBytes]) {
  // Widened before shifting: a byte of 0x80 or more moved up 24 bits would overflow int.
  const uint32_t value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                         uint32_t{bytes[3]} << 24;
  return static_cast<int32_t>(value);
}

constexpr void encode_index_entry(uint32_t offset, char* out) {
  for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<char>((offset >> shift) & 0xFF);
}
