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

// Opens path for reading without waiting (a FIFO with no writer would hang the open)
// and learns its size from the file opened, so that the index's entry count and its
// entries come from one file. A directory opens but cannot be read, so it is refused
// (EISDIR). Returns 0, or the errno of the failure. Not close-on-exec: the program
// runs nothing, and the flag costs musl a system call.
int open_library_file(const char* path, LibraryFile& file);
