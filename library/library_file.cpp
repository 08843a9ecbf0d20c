#include "library/library_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A file of 2 GiB or more cannot be opened with a 32-bit off_t (EOVERFLOW); 32-bit glibc
// gives 64 bits with _FILE_OFFSET_BITS=64.
static_assert(sizeof(off_t) >= 8, "library files need a 64-bit off_t");

int open_library_file(const char* path, LibraryFile& file) {
  OwnedFd fd(open(path, O_RDONLY | O_NONBLOCK));
  if (!fd.valid()) return errno;
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  file.owner = std::move(fd);
  file.size = info.st_size;
  file.regular = S_ISREG(info.st_mode);
  return 0;
}
