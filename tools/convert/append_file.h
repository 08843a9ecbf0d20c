#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/owned_fd.h"

// A file written only at its end, through a buffer made for its first bytes, whose bytes
// are read back from the file or, those not written yet, from the buffer. A file that is
// not given is made when the buffer first fills, so that a file that never outgrows its
// buffer costs no system call: an unnamed file in the folder given (O_TMPFILE), else a
// memfd, else an unnamed file in $TMPDIR or /tmp.
class AppendFile {
 public:
  explicit AppendFile(size_t buffer_bytes, OwnedFd fd = OwnedFd()) : fd_(std::move(fd)), capacity_(buffer_bytes) {}
  AppendFile(size_t buffer_bytes, std::string folder) : folder_(std::move(folder)), capacity_(buffer_bytes) {}

  // False once a write failed or the file could not be made: why is then in error().
  bool usable() const { return error_ == 0; }
  int error() const { return error_; }
  void fail(int error) {
    if (error_ == 0) error_ = error;
  }

  // Appends bytes; copy, where given, puts each piece into the buffer in its stead.
  void append(std::string_view bytes, void (*copy)(const uint8_t* from, size_t n, uint8_t* to) = nullptr);
  // Writes what the buffer holds.
  bool flush();

  int fd() const { return fd_.get(); }
  int64_t size() const { return written_ + static_cast<int64_t>(buffered_); }
  // The bytes from offset on into out; false where there are not so many, or the file
  // cannot be read.
  bool read(int64_t offset, std::span<char> out) const;

 private:
  void write_buffer();

  OwnedFd fd_;
  std::string folder_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  size_t buffered_ = 0;
  int64_t written_ = 0;  // the bytes in the file
  int error_ = 0;
};

// An append file read through a window of 64 KiB, which reads made in the file's order
// move on by one read for many; transform, where given, changes each window as it is
// read.
class FileWindow {
 public:
  static constexpr size_t kWindowBytes = size_t{1} << 16;

  explicit FileWindow(const AppendFile& file, void (*transform)(uint8_t*, size_t) = nullptr)
      : file_(file), transform_(transform) {}

  // The length bytes at offset (at most 32,767 of them), valid until the next call; null
  // where the file cannot be read.
  const char* bytes(int64_t offset, int32_t length);

 private:
  const AppendFile& file_;
  void (*transform_)(uint8_t*, size_t);
  std::unique_ptr<char[]> window_;
  int64_t from_ = 0, to_ = 0;
};
