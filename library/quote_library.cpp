/*
 * Judges an index by its size and bounds what a walk reads ahead to the entries it may follow.
 */
#include "library/quote_library.h"

#include <algorithm>

#include "format/library_format.h"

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
  // The smaller length keeps first() within room, so a short room gets only the leading entries.
  return index_.read_ahead(room.first(std::min(room.size(), static_cast<size_t>(usable_entries()) * kIndexEntryBytes)));
}

