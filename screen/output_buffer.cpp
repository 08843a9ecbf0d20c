#include "screen/output_buffer.h"

#include <cerrno>
#include <cstring>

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


// Once a write has failed, output is dropped.
void OutputBuffer::write_out(const char* bytes, size_t count) {
  if (!failed_ && !write_all(fd_, bytes, count)) {
    failed_ = true;
    error_ = errno;
  }
}
