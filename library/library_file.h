#pragma once

#include <cstdint>

#include "base/owned_fd.h"

// One file of a library, open for reading, with what the file system said of it when
// it was opened: its size, and whether it is a regular file, which a position never
// fails on (so one is positioned without a system call). It owns its descriptor; the
// readers read through it where it lies. The program ends without closing it: the
// kernel does that at exit, for no system call.
struct LibraryFile {
  OwnedFd owner;
  int64_t size = -1;  // -1 when it could not be learned
  bool regular = false;

  int fd() const { return owner.get(); }
};

// Opens path for reading without waiting (a FIFO with no writer would hang the open)
// and learns its size from the file opened, so that the index's entry count and its
// entries come from one file. A directory opens but cannot be read, so it is refused
// (EISDIR). Returns 0, or the errno of the failure. Not close-on-exec: the program
// runs nothing, and the flag costs musl a system call.
int open_library_file(const char* path, LibraryFile& file);
