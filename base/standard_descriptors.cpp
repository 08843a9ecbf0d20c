#include "base/standard_descriptors.h"

#include <cerrno>

#include <fcntl.h>

void fill_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, which is this one: the ones below are open.
    if (open("/dev/null", O_RDWR) == fd) continue;
    open("/", O_PATH | O_DIRECTORY);
  }
}
