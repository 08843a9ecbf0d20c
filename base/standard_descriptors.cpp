#include "base/standard_descriptors.h"

#include <cerrno>

#include <fcntl.h>

void fill_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, which is this one, the ones below being open.
    // Standard input reads as empty. An output that only names a place takes no write:
    // each fails with EBADF, as on the closed one, so a closed standard output is still
    // reported as one.
    if (fd == 0 && open("/dev/null", O_RDONLY) == fd) continue;
    open("/", O_PATH | O_DIRECTORY);
  }
}
