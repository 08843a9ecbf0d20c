/*
 * Opens a file and describes it through its descriptor; on failure the caller's struct stays
 * unchanged.
 */
#include "library/library_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int open_library_file(const char* path, LibraryFile& file) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    // Taken before close, which may change errno.
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    close(fd);
    return error;
  }
  file = {fd, info.st_size, S_ISREG(info.st_mode)};
  return 0;
}
