/*
 * Writes the quotations of a library to out as text, in index order, each followed by a line that
 * holds only %. The size of the index is judged first and limits how many entries are read; a
 * damaged entry is then named on errors and skipped, and the verdict remembers it.
 */
#include "tools/library_dump.h"

#include <string>

#include "library/record_lookup.h"
#include "tools/entry_reader.h"
#include "tools/library_show.h"

DumpVerdict dump_library(const char* quote_path, const char* index_path, std::FILE* out, std::FILE* errors) {
  OpenLibrary files;
  if (!files.open(quote_path, index_path, errors)) return DumpVerdict::unreadable;
  QuoteIndex index(files.index(), index_path);
  QuoteSource source(files.quote());
  const int64_t quote_size = source.file_size();
  const int64_t index_size = index.file_size();
  // An index with no whole entry, or too many, is damage here as it is to check; of
  // too many, the first 16,384 are still dumped.
  const LibraryDamage size_damage = index_size_damage(index_size);
  if (size_damage != LibraryDamage::none) {
    std::fprintf(errors, "veltis21-lib: %s: %.*s\n", index_path, static_cast<int>(describe(size_damage).size()),
                 describe(size_damage).data());
    if (size_damage != LibraryDamage::index_too_large) return DumpVerdict::damaged;
  }
  const int entries = usable_entries(index_size);
  bool damaged = size_damage != LibraryDamage::none;
  std::string text;
  for (int k = 0; k < entries; ++k) {
    // The cast cannot overflow, as at most 16,384 entries are usable.
    RecordInspection r = inspect_entry(index, source, static_cast<int16_t>(k), quote_size);
    if (r.index_seek_failed || r.quote_seek_failed || r.damage != LibraryDamage::none) {
      std::fprintf(errors, "veltis21-lib: entry %d (offset %d) is damaged and left out\n", k, r.offset);
      damaged = true;
      continue;
    }
    text = body_text(r.body);
    // The first line feed ends the body's last line, so "a\nb" is written as "a\nb\n%\n".
    text += "\n%\n";
    // Written by size, because the text may hold a zero byte, where a %s would stop.
    std::fwrite(text.data(), 1, text.size(), out);
  }
  return damaged ? DumpVerdict::damaged : DumpVerdict::whole;
}
