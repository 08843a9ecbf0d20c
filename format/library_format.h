#pragma once

#include <cstdint>

// The two files of a quote library. The index file is a plain array of 32-bit signed
// little-endian offsets into the quote file; each offset leads to a record: a 9-byte
// header (8 bytes of text holding the quote number and the body length, and one byte
// that is read and ignored), then exactly `length` body bytes. Every byte of a record
// is stored scrambled.

// Stored byte = (plain byte - S) mod 256. With S = 0x5A no character that a header can
// hold (digits, signs, white space 9-13 and 32) is stored as 0x0A, which would cut the
// header's line-like read short.
inline constexpr uint8_t kScrambleOffset = 0x5A;

inline constexpr int kHeaderBytes = 9;
inline constexpr int kHeaderTextBytes = 8;
inline constexpr int kIndexEntryBytes = 4;
// Entry positions are formed modulo 65,536 bytes, so 16,384 entries at most.
inline constexpr int kMaxEntries = 16384;
inline constexpr int64_t kMaxIndexBytes = int64_t{kMaxEntries} * kIndexEntryBytes;

inline constexpr uint8_t scramble(uint8_t plain) {
  return static_cast<uint8_t>((plain - kScrambleOffset) & 0xFF);
}

inline constexpr uint8_t descramble(uint8_t stored) {
  return static_cast<uint8_t>((stored + kScrambleOffset) & 0xFF);
}
