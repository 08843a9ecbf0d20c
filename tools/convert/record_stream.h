#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "format/library_format.h"
#include "tools/convert/append_file.h"

// The quote file itself, written as the quotations are stored, for a build whose numbers
// are known as the quotations come (the texts' order: no --fit-headers, no --unique).
// Each record, header and body, goes scrambled through a buffer of 64 KiB into an
// unnamed file made in the quote file's folder, which the library's writer then puts in
// place whole: the bodies are written once, and never read back to be laid out.
class RecordStream {
 public:
  // Writes of 256 KiB cost the kernel less a byte than writes of 64 KiB.
  static constexpr size_t kBufferBytes = size_t{1} << 18;
  // The longest quote file that record headers allow: 99 bodies of 32,767 bytes, 900 of
  // 9,999, 9,000 of 999 and the other 6,385 of 99, each after its header.
  static constexpr int64_t kLongestFile = 99 * (32767 + kHeaderBytes) + 900 * (9999 + kHeaderBytes) +
                                          9000 * (999 + kHeaderBytes) + int64_t{6385} * (99 + kHeaderBytes);

  // An unnamed file in folder (O_TMPFILE), made now; none where the file system makes
  // no such file, or the folder takes no file: then the build keeps its bodies aside.
  static std::unique_ptr<RecordStream> open_in(const std::string& folder);

  explicit RecordStream(OwnedFd fd) : file_(kBufferBytes, std::move(fd)), window_(file_, descramble_window) {}

  // False once a write failed: why is then in error().
  bool usable() const { return file_.usable(); }
  int error() const { return file_.error(); }
  void fail(int error) { file_.fail(error); }

  // Takes room on the disk for about so many bytes more of records (a text's length),
  // where the file system gives it: room taken at once costs it less than room found for
  // each page as it is written. What is not used goes back at flush().
  void reserve(int64_t bytes);
  // Appends the record of a quotation with this number.
  void add(int number, std::string_view body);
  // Writes what the buffer holds: the file then holds every record.
  bool flush();

  int fd() const { return file_.fd(); }
  // The plain bytes of a body stored at offset, into out. False when the file cannot be
  // read.
  bool read(int64_t offset, std::span<char> out) const;
  // The plain bytes of a body, read through a window that bodies read in their order move
  // on by one read for many; valid until the next call, null where the file cannot be
  // read.
  const char* body(int64_t offset, int32_t length) { return window_.bytes(offset, length); }

 private:
  static void descramble_window(uint8_t* bytes, size_t n);

  AppendFile file_;
  FileWindow window_;
  int64_t reserved_ = 0;
};
