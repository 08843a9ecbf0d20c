#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Tests on the 8 bytes of a 64-bit word at once, each byte a lane of its own: the high
// bit of a lane marks the bytes found.
inline constexpr uint64_t kLaneOnes = 0x0101010101010101, kLaneLows = 0x7F7F7F7F7F7F7F7F,
                          kLaneHighs = 0x8080808080808080;

// The 8 bytes at p as a word whose lowest byte is p[0], on a machine of either byte
// order: lane k, counted from the low end, is byte k.
inline uint64_t load_lanes(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Not zero exactly when some byte of w is below n (n at most 0x80). The lowest marked
// lane is the first such byte; the lanes above it may be marked by the borrow too. So
// the first byte is lane countr_zero / 8 only of a word that load_lanes gave.
constexpr uint64_t lanes_below(uint64_t w, uint8_t n) { return (w - n * kLaneOnes) & ~w & kLaneHighs; }

// Printable ASCII, 0x20 to 0x7E: one unsigned compare.
constexpr bool is_printable_ascii(uint8_t byte) { return byte - 0x20u < 0x5Fu; }

// The high bit of each byte that is not printable ASCII (0x20 to 0x7E), and no other
// bit: each lane is worked on its own low 7 bits, so no carry crosses lanes.
constexpr uint64_t lanes_not_printable(uint64_t w) {
  const uint64_t low = w & kLaneLows;
  const uint64_t below_space = ~(low + 0x60 * kLaneOnes);  // high bit clear where low >= 0x20
  const uint64_t is_delete = low + kLaneOnes;               // high bit set where low == 0x7F
  return (w | below_space | is_delete) & kLaneHighs;
}

// Each byte of w plus addend, modulo 256: the low 7 bits added apart, so that no carry
// crosses into the next lane, and the high bit by exclusive or.
constexpr uint64_t lanes_plus(uint64_t w, uint8_t addend) {
  const uint64_t a = addend * kLaneOnes;
  return ((w & kLaneLows) + (a & kLaneLows)) ^ ((w ^ a) & kLaneHighs);
}

static_assert(lanes_plus(0xFF7F80000102A6FF, 0x5A) == 0x59D9DA5A5B5C0059);
static_assert(lanes_not_printable(0x2020202020207E41) == 0);
static_assert(lanes_not_printable(0x2020202020207F41) == 0x0000000000008000);
static_assert(lanes_below(0x2020202020201F41, 0x20) != 0 && lanes_below(0xFF20202020202041, 0x20) == 0);

#if defined(__SSE2__)
// The same for 16 bytes at once, where the machine has SSE2 (every x86-64): bit k is set
// when byte k is not printable ASCII. Bytes from 0x80 are negative as signed ones.
inline unsigned not_printable_in_16(const char* bytes) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i other = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
  return static_cast<unsigned>(_mm_movemask_epi8(other));
}
#endif
