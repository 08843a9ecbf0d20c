#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/write_all.h"

// Standard output, buffered so that a whole run goes out in as few writes as possible.
// The terminal display and the program's own messages share it, so the screen shows
// them in the order they were produced. A piece appended whole is never split across
// two writes unless it is larger than the buffer, so an escape sequence is never cut.
class OutputBuffer {
 public:
  explicit OutputBuffer(int fd) : fd_(fd) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void append(std::string_view piece) {
    if (piece.size() > kCapacity - length_) {
      append_large(piece);
      return;
    }
    std::memcpy(data_ + length_, piece.data(), piece.size());
    length_ += piece.size();
  }
  void append(char byte) {
    if (length_ == kCapacity) flush();
    data_[length_++] = byte;
  }
  void flush();
  // Room for n bytes (at most kCapacity) at the buffer's end, written out first where
  // there is not: the caller writes there and commits the bytes it used.
  char* room_for(size_t n) {
    if (n > kCapacity - length_) flush();
    return data_ + length_;
  }
  void commit(size_t used) { length_ += used; }
  // Output goes to fd from now on: a description of the terminal of the program's own,
  // which does not block. A write that goes out whole at once then needs nothing more;
  // before the first that cannot (a terminal that has stopped reading), on_stall is
  // called, and the output then waits for the terminal. That write is made with the
  // ending signals held, so that none falls between bytes that left the terminal's
  // colours changed and what on_stall arranges for them.
  void write_to_own_description(int fd, void (*on_stall)());
  // The bytes appended since the buffer was last written out, and how many times it was.
  std::string_view pending() const { return {data_, length_}; }
  uint64_t flushes() const { return flushes_; }
  // The bytes that can be appended before the buffer is written out.
  size_t room() const { return kCapacity - length_; }
  // True once a write has failed (a closed descriptor, a full disk, a closed pipe);
  // from then on output is dropped.
  bool failed() const { return failed_; }
  int error() const { return error_; }  // the errno of the write that failed
  int fd() const { return fd_; }

  static constexpr size_t kCapacity = 16384;

 private:
  void append_large(std::string_view piece);
  void write_out(const char* bytes, size_t count);
  size_t write_at_once(const char* bytes, size_t count);

  int fd_;
  void (*on_stall_)() = nullptr;
  bool failed_ = false;
  int error_ = 0;
  size_t length_ = 0;
  uint64_t flushes_ = 0;
  char data_[kCapacity];
};
