#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/owned_fd.h"

// The quote file itself, written as the quotations are stored, for a build whose numbers
// are known as the quotations come (the texts' order: no --fit-headers, no --unique).
// Each record, header and body, goes scrambled through a buffer of 64 KiB into an
// unnamed file made in the quote file's folder, which the library's writer then puts in
// place whole: the bodies are written once, and never read back to be laid out.
class RecordStream {
 public:
  static constexpr size_t kBufferBytes = size_t{1} << 16;

  // An unnamed file in folder (O_TMPFILE), made now; none where the file system makes
  // no such file, or the folder takes no file: then the build keeps its bodies aside.
  static std::unique_ptr<RecordStream> open_in(const std::string& folder);

  explicit RecordStream(OwnedFd fd);

  // False once a write failed: why is then in error().
  bool usable() const { return error_ == 0; }
  int error() const { return error_; }
  void fail(int error) {
    if (error_ == 0) error_ = error;
  }

  // Appends the record of a quotation with this number; returns where its body starts.
  int64_t add(int number, std::string_view body);
  // Writes what the buffer holds: the file then holds every record. False, with error()
  // set, when it cannot.
  bool flush();

  int fd() const { return fd_.get(); }
  int64_t size() const { return written_ + static_cast<int64_t>(buffered_); }
  // The plain bytes of a body stored at offset, into out. False when the file cannot be
  // read.
  bool read(int64_t offset, std::span<char> out) const;
  // The plain bytes of a body, read through a window of 64 KiB that bodies read in
  // their order move on by one read for many; valid until the next call, null where the
  // file cannot be read.
  const char* body(int64_t offset, int32_t length);

 private:
  void put(const char* bytes, size_t n);
  void write_buffer();

  OwnedFd fd_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t buffered_ = 0;
  int64_t written_ = 0;
  int error_ = 0;
  std::unique_ptr<char[]> window_;
  int64_t window_from_ = 0, window_to_ = 0;
};
