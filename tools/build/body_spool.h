#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/owned_fd.h"

// Quotation bodies laid end to end in a file of their own that has no name (a memfd, or
// an unnamed file in the temporary folder), made when the first 64 KiB are full and
// written 64 KiB at a time: a build holds that buffer, not the bodies, whatever the size
// of its texts, and the bodies wait in the page cache until the quote file is written
// from them.
class BodySpool {
 public:
  static constexpr size_t kBufferBytes = size_t{1} << 16;

  BodySpool();

  // False once the file was needed and could not be made or written: why is then in
  // error().
  bool usable() const { return error_ == 0; }
  int error() const { return error_; }

  // Appends a body; its offset is what size() said before.
  void add(std::string_view body);
  int64_t size() const { return written_ + static_cast<int64_t>(buffered_); }

  // The bytes from offset on into out: what the buffer has not yet written is read from
  // it. False when the file cannot be read.
  bool read(int64_t offset, std::span<char> out) const;

 private:
  friend class SpoolWindow;
  void write_buffer();

  OwnedFd fd_;
  std::unique_ptr<char[]> buffer_;
  size_t buffered_ = 0;
  int64_t written_ = 0;  // the bytes in the file
  int error_ = 0;
};

// Bodies read back from a spool through windows of 64 KiB, which bodies read in the
// spool's order move on by one read for many bodies. A library's records in number order
// read the spool as a few such streams (the long quotations that --fit-headers numbers
// ahead are one), so there is a window for each, the one used longest ago moving on to
// a body that none holds. Bodies still in the spool's memory are read from there.
class SpoolWindow {
 public:
  static constexpr size_t kWindowBytes = size_t{1} << 16;
  static constexpr size_t kWindows = 4;

  explicit SpoolWindow(const BodySpool& spool);

  // The length bytes at offset (at most 32,767 of them), valid until the next call; null
  // where the spool cannot be read.
  const char* body(int64_t offset, int32_t length);

 private:
  struct Window {
    std::unique_ptr<char[]> bytes;
    int64_t from = 0, to = 0;
    uint64_t used = 0;  // when last read from, by the count of calls
  };

  const BodySpool& spool_;
  Window windows_[kWindows];
  uint64_t calls_ = 0;
};
