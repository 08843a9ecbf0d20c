#include "screen/output_buffer.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

void OutputBuffer::append_large(std::string_view piece) {
  flush();
  if (piece.size() > kCapacity) {
    write_out(piece.data(), piece.size());
    return;
  }
  std::memcpy(data_, piece.data(), piece.size());
  length_ = piece.size();
}

void OutputBuffer::flush() {
  write_out(data_, length_);
  length_ = 0;
}

bool write_all(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    // A descriptor left non-blocking by someone else: wait until it takes more.
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

// Once a write has failed, output is dropped.
void OutputBuffer::write_out(const char* bytes, size_t count) {
  if (!failed_ && !write_all(fd_, bytes, count)) failed_ = true;
}
