#pragma once

#include <cstdint>

#include "library/library_damage.h"
#include "library/quote_header.h"
#include "library/quote_index.h"
#include "library/quote_source.h"

// An index entry followed to its record: positioned, its offset read, the record
// positioned, its header read and checked. When ready, the source stands at the body's
// first byte.
struct RecordLookup {
  enum class Outcome { ready, index_seek_failed, quote_seek_failed, damaged };
  Outcome outcome = Outcome::ready;
  LibraryDamage damage = LibraryDamage::none;
  int32_t offset = 0;
  QuoteHeader header;
};

// What an index's size says of it: none, index_size_unknown (negative: the size could
// not be learned), index_without_entry or index_too_large. Up to 3 bytes after the last
// whole entry are ignored.
LibraryDamage index_size_damage(int64_t index_size);

// Follows entry k. With check_index_size the index's size is checked just after the
// entry is positioned, so that an index that cannot be positioned at all (a FIFO) is
// reported as that. The record's offset is checked against quote_size before anything
// of the record is read, so that a special file with no size (a device, a file of
// /proc) is never read from.
RecordLookup look_up_record(QuoteIndex& index, QuoteSource& source, int16_t k, int64_t index_size,
                            int64_t quote_size, bool check_index_size);
