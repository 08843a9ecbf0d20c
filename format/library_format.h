#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/byte_lanes.h"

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
// A record's bytes in the quote file: its header, then its body. The next record's
// offset is this one's plus this.
constexpr int64_t record_bytes(int64_t body_length) { return kHeaderBytes + body_length; }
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

// Each of n bytes plus addend, modulo 256, into out, which is from or does not overlap
// it: 16 at a time where the machine has SSE2, then 8 at a time, each byte a lane of its
// own; the last 16 or 8 (which overlap those before) at once too where out is not from.
inline void add_to_bytes(const uint8_t* from, size_t n, uint8_t* out, uint8_t addend) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i lanes = _mm_set1_epi8(static_cast<char>(addend));
  const auto add_16 = [&](size_t at) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                     _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)), lanes));
  };
  for (; i + 16 <= n; i += 16) add_16(i);
  if (i < n && n >= 16 && out != from) {
    add_16(n - 16);
    return;
  }
#endif
  const auto add_8 = [&](size_t at) {
    uint64_t w;
    std::memcpy(&w, from + at, sizeof w);
    w = lanes_plus(w, addend);
    std::memcpy(out + at, &w, sizeof w);
  };
  for (; i + 8 <= n; i += 8) add_8(i);
  if (i < n && n >= 8 && out != from) {
    add_8(n - 8);
    return;
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>((from[i] + addend) & 0xFF);
}

// n stored bytes descrambled into out (which may be from).
inline void descramble_bytes(const uint8_t* from, size_t n, uint8_t* out) {
  add_to_bytes(from, n, out, kScrambleOffset);
}

// n plain bytes scrambled into out (which may be from).
inline void scramble_bytes(const uint8_t* from, size_t n, uint8_t* out) {
  add_to_bytes(from, n, out, static_cast<uint8_t>(0x100 - kScrambleOffset));
}
