/*
 * Both ways through the bytes fill whole 64-byte blocks first and leave a shorter last block to
 * one bytewise loop, so they give the same marks whichever the processor check picks.
 */
#include "tools/convert/plain_byte_marks.h"

#include "base/byte_lanes.h"
#include "base/processor_features.h"

namespace {

// n is at most 64, as a shift by 64 would be undefined; bits from n up stay clear.
uint64_t mark_of_tail(const char* bytes, size_t n) {
  uint64_t mark = 0;
  for (size_t k = 0; k < n; ++k)
    if (!is_printable_ascii(static_cast<uint8_t>(bytes[k]))) mark |= uint64_t{1} << k;
  return mark;
}

uint64_t mark_of_64(const char* bytes) {
#if defined(__SSE2__)
  uint64_t mark = 0;
  // Widened before the shift, which reaches 48: a line feed at byte 35 is bit 3 of the third
  // group, so bit 35 here.
  for (size_t k = 0; k < 4; ++k) mark |= uint64_t{not_printable_in_16(bytes + 16 * k)} << (16 * k);
  return mark;
#else
  return mark_of_tail(bytes, 64);
#endif
}

#if VELTIS_CAN_USE_AVX2
// Printable ASCII is what, one added, is above a space as a signed byte: 0x7F becomes
// negative, the bytes from 0x80 stay so, and 0xFF becomes 0.
[[gnu::target("avx2")]] inline uint32_t printable_in_32(const char* bytes) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i above = _mm256_cmpgt_epi8(_mm256_add_epi8(v, _mm256_set1_epi8(1)), _mm256_set1_epi8(0x20));
  return static_cast<uint32_t>(_mm256_movemask_epi8(above));
}

[[gnu::target("avx2")]] void mark_not_printable_by_32(const char* bytes, size_t n, uint64_t* marks) {
  size_t j = 0;
  for (; 64 * j + 64 <= n; ++j) {
    const char* at = bytes + 64 * j;
    // The comparison finds printable bytes, so the joined halves are inverted.
    marks[j] = ~(uint64_t{printable_in_32(at)} | uint64_t{printable_in_32(at + 32)} << 32);
  }
  if (64 * j < n) marks[j] = mark_of_tail(bytes + 64 * j, n - 64 * j);
}
#endif

}  // namespace

void mark_not_printable(const char* bytes, size_t n, uint64_t* marks) {
#if VELTIS_CAN_USE_AVX2
  if (processor_has_avx2()) {
    mark_not_printable_by_32(bytes, n, marks);
    return;
  }
#endif
  mark_not_printable_by_16(bytes, n, marks);
}

void mark_not_printable_by_16(const char* bytes, size_t n, uint64_t* marks) {
  size_t j = 0;
  for (; 64 * j + 64 <= n; ++j) marks[j] = mark_of_64(bytes + 64 * j);
  // With n = 100, marks[1] covers the last 36 bytes; with n = 128 no third word is written.
  if (64 * j < n) marks[j] = mark_of_tail(bytes + 64 * j, n - 64 * j);
}
