#pragma once

// Whether the processor has AVX2, from the C library's own record of the processor's
// features, made as it starts: asking the processor again (CPUID) would cost more than
// a faster loop saves on a small input, where a virtual machine traps each question.
// VELTIS_CAN_USE_AVX2 is 1 where the record can be read; code for AVX2 is then built
// with gnu::target("avx2") and called only where processor_has_avx2().
#if defined(__x86_64__) && defined(__GNUC__) && __has_include(<sys/platform/x86.h>)
#include <immintrin.h>
// The header is written for C: clang's C++, unlike GCC's, has no _Bool.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define VELTIS_CAN_USE_AVX2 1
inline bool processor_has_avx2() { return CPU_FEATURE_ACTIVE(AVX2); }
#else
#define VELTIS_CAN_USE_AVX2 0
#endif
