#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <unistd.h>

#include "library/library_file.h"
#include "format/library_format.h"
#include "library/quote_library.h"
#include "tests/support/temp_dir.h"

inline std::string scrambled(std::string_view plain) {
  std::string s;
  for (char c : plain) s += static_cast<char>(scramble(static_cast<uint8_t>(c)));
  return s;
}

inline std::string descrambled(std::string_view stored) {
  std::string s;
  for (char c : stored) s += static_cast<char>(descramble(static_cast<uint8_t>(c)));
  return s;
}

// Index bytes: each value as a 32-bit little-endian entry.
inline std::string offsets(std::initializer_list<uint32_t> values) {
  std::string s;
  for (uint32_t v : values)
    for (int shift = 0; shift < 32; shift += 8) s += static_cast<char>((v >> shift) & 0xFF);
  return s;
}

// One record: the 8 bytes of header text as given, a line feed, then the body.
inline std::string record(std::string_view header_text, std::string_view body) {
  return scrambled(std::string(header_text) + "\n" + std::string(body));
}

// A library of one record whose header says number 1 and the body's own length.
inline void write_single_record_library(const TempDir& dir, std::string_view body,
                                        const char* quote = "lib.quo", const char* index = "lib.idx") {
  std::string header = "1 " + std::to_string(body.size());
  header.resize(8, ' ');
  dir.write(quote, record(header, body));
  dir.write(index, offsets({0}));
}

// A library's files opened as the program opens them, read through a buffer of its
// own, closed as the files go. A file that cannot be opened fails the test.
class LibraryFilesFixture {
 public:
  LibraryFilesFixture(const std::string& quote_path, const std::string& index_path) {
    const int quote_error = open_library_file(quote_path.c_str(), quote_);
    EXPECT_EQ(quote_error, 0) << quote_path;
    const int index_error = index_path.empty() ? 0 : open_library_file(index_path.c_str(), index_);
    EXPECT_EQ(index_error, 0) << index_path;
    library_.emplace(quote_, index_, buffer_);
  }
  LibraryFilesFixture(const LibraryFilesFixture&) = delete;
  LibraryFilesFixture& operator=(const LibraryFilesFixture&) = delete;

  QuoteLibrary& library() { return *library_; }
  // The quote file alone, for reading a record at an offset.
  QuoteSource& source() { return library_->body(); }

 private:
  LibraryFile quote_, index_;
  std::array<uint8_t, 4096> buffer_{};
  std::optional<QuoteLibrary> library_;
};
