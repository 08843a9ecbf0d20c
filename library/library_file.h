#pragma once

#include <cstdint>

// One file of a library, open for reading, with what the file system said of it when
// it was opened: its size, and whether it is a regular file, which a position never
// fails on (so one is positioned without a system call).
struct LibraryFile {
  int fd = -1;
  int64_t size = -1;  // -1 when it could not be learned
  bool regular = false;
};

// Where a file's size is learned: from the open file, or from the file at its path, as
// the index's entry count is.
enum class SizeFrom { open_file, path };

// Opens path for reading without waiting (a FIFO with no writer would hang the open)
// and learns its size. A directory opens but cannot be read, so it is refused (EISDIR).
// Returns 0, or the errno of the failure.
int open_library_file(const char* path, SizeFrom size_from, LibraryFile& file);
