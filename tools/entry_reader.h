#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "library/library_damage.h"
#include "library/quote_header.h"
#include "library/quote_index.h"
#include "library/quote_source.h"

// Both files of a library, open for reading while the object lives.
class OpenLibrary {
 public:
  OpenLibrary() = default;
  OpenLibrary(const OpenLibrary&) = delete;
  OpenLibrary& operator=(const OpenLibrary&) = delete;
  ~OpenLibrary();

  // Opens the quote file, then the index file; on failure names the file and the
  // reason on errors.
  bool open(const char* quote_path, const char* index_path, std::FILE* errors);
  int quote() const { return quote_; }
  int index() const { return index_; }

 private:
  int quote_ = -1;
  int index_ = -1;
};

// One index entry followed to its record, with the damage the readers find on the way.
struct RecordInspection {
  int32_t offset = 0;
  QuoteHeader header;
  LibraryDamage damage = LibraryDamage::none;
  bool index_seek_failed = false;
  bool quote_seek_failed = false;
  std::string body;  // the descrambled body, when the record is sound
};

RecordInspection inspect_entry(QuoteIndex& index, QuoteSource& source, int16_t entry, int64_t quote_size);

// The number of entries to follow: the whole entries in the index, at most 16,384.
int usable_entries(int64_t index_size);
