/*
 * Puts each kind of damage into words and tells which of the two files it lies in. damage_message
 * joins both answers, setting the phrase after the file's path and before a full stop, so "it" and
 * "its" mean that file.
 */
#include "format/library_damage.h"

#include "format/library_format.h"

// The texts give the format's limits in figures, whole, so that a search finds them.
static_assert(kIndexEntryBytes == 4 && kMaxEntries == 16384, "the damage texts name these limits");

std::string_view describe(LibraryDamage damage) {
  // Without a default the compiler can warn of an enumerator that has no text; a value outside the
  // enumeration reaches the last return.
  switch (damage) {
    case LibraryDamage::none: return "no damage";
    case LibraryDamage::index_size_unknown: return "its size cannot be read";
    case LibraryDamage::index_without_entry: return "it holds no whole entry (fewer than 4 bytes)";
    case LibraryDamage::index_too_large: return "it holds more than 16384 entries";
    case LibraryDamage::offset_read_short: return "it ends inside an entry";
    case LibraryDamage::record_past_end: return "a record offset lies at or past its end";
    case LibraryDamage::header_cut_by_line_feed: return "a record header is cut short by a line feed";
    case LibraryDamage::header_cut_by_end: return "it ends inside a record header";
    case LibraryDamage::header_without_numbers: return "a record header does not hold two numbers";
    case LibraryDamage::body_past_end: return "a record body runs past its end";
    case LibraryDamage::body_ended_early: return "it ended while a record body was read";
  }
  return "unknown damage";
}

bool damage_is_in_index(LibraryDamage damage) {
  switch (damage) {
    case LibraryDamage::index_size_unknown:
    case LibraryDamage::index_without_entry:
    case LibraryDamage::index_too_large:
    case LibraryDamage::offset_read_short:
      return true;
    // Everything else counts as the quote file's, none included, so a new kind of index damage
    // must be listed above.
    default:
      return false;
  }
}
