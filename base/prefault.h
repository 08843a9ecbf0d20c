#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

// Pages about to be written, faulted in with one call rather than a fault each, which
// on a virtual machine costs microseconds apiece. Where the kernel lacks the call
// (before Linux 5.14), they fault as they are written, as before.
inline void prefault_for_writing(void* bytes, size_t n) {
#if defined(MADV_POPULATE_WRITE)
  if (n == 0) return;
  const uintptr_t page = static_cast<uintptr_t>(getpagesize());
  const uintptr_t start = reinterpret_cast<uintptr_t>(bytes) & ~(page - 1);
  madvise(reinterpret_cast<void*>(start), reinterpret_cast<uintptr_t>(bytes) + n - start, MADV_POPULATE_WRITE);
#else
  (void)bytes;
  (void)n;
#endif
}
