#include "tools/entry_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "library/library_format.h"

OpenLibrary::~OpenLibrary() {
  if (quote_ != nullptr) std::fclose(quote_);
  if (index_ != nullptr) std::fclose(index_);
}

bool OpenLibrary::open(const char* quote_path, const char* index_path, std::FILE* errors) {
  quote_ = std::fopen(quote_path, "rb");
  if (quote_ != nullptr) index_ = std::fopen(index_path, "rb");
  if (index_ != nullptr) return true;
  std::fprintf(errors, "veltis21-lib: %s: cannot be read: %s\n", quote_ == nullptr ? quote_path : index_path,
               std::strerror(errno));
  return false;
}

RecordInspection inspect_entry(QuoteIndex& index, QuoteSource& source, int16_t entry, int64_t quote_size) {
  RecordInspection r;
  if (!index.seek_entry(entry)) {
    r.index_seek_failed = true;
    return r;
  }
  bool whole = false;
  r.offset = index.read_offset(whole);
  if (!whole) {
    r.damage = LibraryDamage::offset_read_short;
    return r;
  }
  if (!source.seek_record(r.offset)) {
    r.quote_seek_failed = true;
    return r;
  }
  if (quote_size >= 0 && r.offset >= quote_size) {
    r.damage = LibraryDamage::record_past_end;
    return r;
  }
  HeaderRead read = source.read_header();
  r.header = read.header;
  r.damage = check_record(r.offset, read, quote_size);
  if (r.damage != LibraryDamage::none) return r;
  for (int i = 0; i < r.header.length; ++i) {
    int b = source.next_body_byte();
    if (b < 0) {
      r.damage = LibraryDamage::body_ended_early;
      return r;
    }
    r.body += static_cast<char>(b);
  }
  return r;
}

int usable_entries(int64_t index_size) {
  return static_cast<int>(std::min<int64_t>(index_size / kIndexEntryBytes, kMaxEntries));
}
