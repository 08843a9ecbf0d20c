#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/owned_fd.h"
#include "format/library_damage.h"
#include "library/quote_library.h"

// A library opened for the toolkit's commands: both files open (regular files only),
// the index read at once and the quote file through a buffer of 64 KiB, so that a
// walk over every entry takes a few system calls.
class LibraryReader {
 public:
  LibraryReader() = default;
  LibraryReader(const LibraryReader&) = delete;
  LibraryReader& operator=(const LibraryReader&) = delete;

  // Opens the quote file, then the index file. What failed, naming the file, or empty.
  std::string open(const char* quote_path, const char* index_path);
  QuoteLibrary& library() { return *library_; }

  // Entry k (from 0) followed to its record, and its body descrambled into body when
  // it is sound; a body that the quote file cuts short is damage. The body lies in the
  // reader's own room until the next call.
  LibraryEntry entry(int k, std::string_view& body);
  // The same, the body descrambled into room, which holds the longest body (INT16_MAX
  // bytes).
  LibraryEntry entry(int k, std::span<uint8_t> room, std::string_view& body);
  // The same, the body as the quote file stores it, scrambled: most often where the
  // reader's buffer holds it, not copied.
  LibraryEntry stored_entry(int k, std::string_view& stored);

 private:
  // Entry k followed to its record, and its body's stored bytes: in the reader's buffer
  // where it holds them all, else copied into room. Empty for a body that is empty, or
  // that the entry's damage or the quote file's end leaves unread.
  LibraryEntry follow(int k, std::span<uint8_t> room, std::span<const uint8_t>& stored);

  LibraryFile quote_;
  LibraryFile index_;
  // Rooms left unfilled, since reads fill what is used of each: the buffer and the index
  // are faulted in at once, a walk filling them; body_, for the longest body, is made
  // when first wanted and touched only as far as a body reaches.
  std::unique_ptr<uint8_t[]> buffer_, body_, index_bytes_;
  std::unique_ptr<QuoteLibrary> library_;
};

// Whether the file at path begins as a quote file does: a record header that holds two
// numbers, the length one that fits the file. For telling two files given the wrong
// way round.
bool begins_as_quote_file(const char* path);

// Damaged entries named one by one before the rest are only counted.
inline constexpr int kDamageListed = 20;

// Where an entry stands, as every reader names it: "entry N (quote Q, offset O)",
// entries counted from 1, the quote number given where the header could be read.
std::string entry_place(int entry, const LibraryEntry& r);

// A damaged entry as the readers name it: the file the damage lies in, then its place,
// "PATH: entry N (quote Q, offset O) is damaged".
std::string damaged_entry(const char* quote_path, const char* index_path, int entry, const LibraryEntry& r);
