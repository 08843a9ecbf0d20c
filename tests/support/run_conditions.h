#pragma once

#include <gtest/gtest.h>

// A build with AddressSanitizer: GCC says so with __SANITIZE_ADDRESS__, clang with
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VELTIS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTIS_ASAN 1
#endif
#endif

// A cross build's tests run under qemu-user: what qemu cannot give the target's
// programs is skipped there, saying why.
#if defined(VELTIS_EMULATED)
#define SKIP_UNDER_EMULATION(why) GTEST_SKIP() << "under qemu-user, " << why
#else
#define SKIP_UNDER_EMULATION(why) (void)0
#endif

// libfaketime, which freezes the clock, is the build machine's in a cross build: it
// cannot be preloaded into the target's programs (and Debian's does not catch the
// 64-bit time calls of a 32-bit program's).
#if defined(VELTIS_CROSS_BUILD)
#define SKIP_WITHOUT_FAKETIME() GTEST_SKIP() << "a cross build: libfaketime cannot freeze the target's clock"
#else
#define SKIP_WITHOUT_FAKETIME() (void)0
#endif

// clang's AddressSanitizer reads the clock while it starts, before libfaketime can give
// a time relative to now: a program so built then never gets past its start.
#if defined(VELTIS_ASAN) && defined(__clang__)
#define SKIP_WITHOUT_RELATIVE_FAKETIME() \
  GTEST_SKIP() << "clang's AddressSanitizer asks the time before libfaketime can give one relative to now"
#else
#define SKIP_WITHOUT_RELATIVE_FAKETIME() SKIP_WITHOUT_FAKETIME()
#endif
