#include "screen/output_buffer.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "base/ending_signals.h"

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
  ++flushes_;
}


void OutputBuffer::write_to_own_description(int fd, void (*on_stall)()) {
  fd_ = fd;
  on_stall_ = on_stall;
}

// One write, the ending signals held: the bytes it took. A write that took only some,
// or none for want of room, calls on_stall_ while they are still held.
size_t OutputBuffer::write_at_once(const char* bytes, size_t count) {
  const EndingSignalsHeld held;
  ssize_t n;
  do {
    n = ::write(fd_, bytes, count);
  } while (n < 0 && errno == EINTR);
  if (n >= 0 && static_cast<size_t>(n) == count) return count;
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
    failed_ = true;
    error_ = errno;
    return 0;
  }
  on_stall_();
  on_stall_ = nullptr;
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// Once a write has failed, output is dropped.
void OutputBuffer::write_out(const char* bytes, size_t count) {
  if (!failed_ && on_stall_ != nullptr && count > 0) {
    const size_t taken = write_at_once(bytes, count);
    bytes += taken;
    count -= taken;
  }
  if (!failed_ && count > 0 && !write_all(fd_, bytes, count)) {
    failed_ = true;
    error_ = errno;
  }
}
