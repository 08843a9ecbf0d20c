/*
 * Adds up short reads, such as a pipe gives, so that a count below size means the file ended.
 */
#include "base/read_up_to.h"

#include <cerrno>

#include <unistd.h>

ssize_t read_up_to(int fd, char* room, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, room + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}
