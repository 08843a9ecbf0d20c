/*
 * Follows an index entry to its record and stops at the first step that fails. The outcome tells a
 * file that could not be positioned from damaged contents, and the offset is kept once it has been
 * read.
 */
#include "library/record_lookup.h"

#include "library/library_format.h"

namespace {

RecordLookup damaged(LibraryDamage damage, int32_t offset = 0) {
  return {RecordLookup::Outcome::damaged, damage, offset, {}};
}

}  // namespace

LibraryDamage index_size_damage(int64_t index_size) {
  if (index_size < 0) return LibraryDamage::index_size_unknown;
  if (index_size < kIndexEntryBytes) return LibraryDamage::index_without_entry;
  // With a limit of 16,384 entries, 65,539 bytes still pass, since the odd bytes divide away, and
  // 65,540 do not.
  if (index_size / kIndexEntryBytes > kMaxEntries) return LibraryDamage::index_too_large;
  return LibraryDamage::none;
}

RecordLookup look_up_record(QuoteIndex& index, QuoteSource& source, int16_t k, int64_t index_size,
                            int64_t quote_size, bool check_index_size) {
  if (!index.seek_entry(k)) return {RecordLookup::Outcome::index_seek_failed, LibraryDamage::none, 0, {}};
  if (check_index_size) {
    if (const LibraryDamage d = index_size_damage(index_size); d != LibraryDamage::none) return damaged(d);
  }
  bool whole = false;
  const int32_t offset = index.read_offset(whole);
  if (!whole) return damaged(LibraryDamage::offset_read_short, offset);
  if (!source.seek_record(offset)) return {RecordLookup::Outcome::quote_seek_failed, LibraryDamage::none, offset, {}};
  // An offset equal to the size has no byte to read; a negative size skips this check.
  if (quote_size >= 0 && offset >= quote_size) return damaged(LibraryDamage::record_past_end, offset);
  const HeaderRead read = source.read_header();
  if (const LibraryDamage d = check_record(offset, read, quote_size); d != LibraryDamage::none)
    return damaged(d, offset);
  return {RecordLookup::Outcome::ready, LibraryDamage::none, offset, read.header};
}
