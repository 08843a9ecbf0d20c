#pragma once

// Zero-filled storage declared with this is placed after the C library's own variables
// (in the x86-64 large-data section), so that those share the page of the program's
// data: a large buffer then costs a page fault only where it is written, and its first
// bytes lie in that page already.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define VELTIS_AFTER_LIBRARY_DATA [[gnu::section(".lbss")]]
#else
#define VELTIS_AFTER_LIBRARY_DATA
#endif
