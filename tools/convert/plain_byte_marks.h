#pragma once

#include <cstddef>
#include <cstdint>

// Marks the bytes that are not printable ASCII (0x20 to 0x7E), line feeds and tabs
// among them: bit k of marks[j] is set when byte 64 j + k is such a byte. marks holds
// (n + 63) / 64 words; the bits past n are clear. 32 bytes at a time where the
// processor has AVX2, else 16 where it has SSE2.
void mark_not_printable(const char* bytes, size_t n, uint64_t* marks);

// The same 16 bytes at a time, on any processor: what mark_not_printable does where
// there is no AVX2.
void mark_not_printable_by_16(const char* bytes, size_t n, uint64_t* marks);
