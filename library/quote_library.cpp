#include "library/quote_library.h"

#include <algorithm>

#include "format/library_format.h"

namespace {

LibraryEntry damaged(LibraryDamage damage, int32_t offset = 0) {
  return {LibraryEntry::Outcome::damaged, damage, offset, {}};
}

}  // namespace

LibraryDamage index_size_damage(int64_t index_size) {
  if (index_size < 0) return LibraryDamage::index_size_unknown;
  if (index_size < kIndexEntryBytes) return LibraryDamage::index_without_entry;
  if (index_size / kIndexEntryBytes > kMaxEntries) return LibraryDamage::index_too_large;
  return LibraryDamage::none;
}

int QuoteLibrary::usable_entries() const {
  return static_cast<int>(std::clamp<int64_t>(index_file_.size / kIndexEntryBytes, 0, kMaxEntries));
}

bool QuoteLibrary::read_index_ahead(std::span<uint8_t> room) {
  return index_.read_ahead(room.first(std::min(room.size(), static_cast<size_t>(usable_entries()) * kIndexEntryBytes)));
}

LibraryEntry QuoteLibrary::entry(int16_t k) {
  if (!index_.seek_entry(k)) return {LibraryEntry::Outcome::index_seek_failed, LibraryDamage::none, 0, {}};
  bool whole = false;
  const int32_t offset = index_.read_offset(whole);
  if (!whole) return damaged(LibraryDamage::offset_read_short, offset);
  if (!source_.seek_record(offset)) return {LibraryEntry::Outcome::quote_seek_failed, LibraryDamage::none, offset, {}};
  if (quote_.size >= 0 && offset >= quote_.size) return damaged(LibraryDamage::record_past_end, offset);
  const HeaderRead read = source_.read_header();
  if (const LibraryDamage d = check_record(offset, read, quote_.size); d != LibraryDamage::none)
    return {LibraryEntry::Outcome::damaged, d, offset, read.header};
  return {LibraryEntry::Outcome::sound, LibraryDamage::none, offset, read.header};
}
