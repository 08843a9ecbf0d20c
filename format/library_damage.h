#pragma once

#include <string_view>

// What a sound reader finds wrong with a library. The format gives these no meaning;
// the readers report them and leave it to their caller what to say.
enum class LibraryDamage {
  none,
  index_size_unknown,        // the size of the index file could not be learned
  index_without_entry,       // fewer than 4 bytes: no whole entry
  index_too_large,           // more than 16,384 entries
  offset_read_short,         // the file ended inside the entry
  record_past_end,           // the offset is at or past the end of the quote file
  header_cut_by_line_feed,   // a stored 0x0A inside the header's 8 bytes of text
  header_cut_by_end,         // the quote file ended inside the header
  header_without_numbers,    // the header does not hold two numbers
  body_past_end,             // the body runs past the end of the quote file
  body_ended_early,          // the quote file ended while the body was read
};

// A short phrase for a message, without a line end: "the header does not hold two
// numbers".
std::string_view describe(LibraryDamage damage);

// True when the damage lies in the index file rather than the quote file.
bool damage_is_in_index(LibraryDamage damage);
