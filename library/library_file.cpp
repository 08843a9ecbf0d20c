#include "library/library_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A file of 2 GiB or more cannot be opened with a 32-bit off_t (EOVERFLOW); 32-bit glibc
// gives 64 bits with _FILE_OFFSET_BITS=64.
static_assert(sizeof(off_t) >= 8, "library files need a 64-bit off_t");

int open_library_file(const char* path, LibraryFile& file) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    close(fd);
    return error;
  }
  file = {fd, info.st_size, S_ISREG(info.st_mode)};
  return 0;
}
