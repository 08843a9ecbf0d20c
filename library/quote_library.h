#pragma once

#include <cstdint>
#include <span>

#include "format/library_damage.h"
#include "library/library_file.h"
#include "format/quote_header.h"
#include "library/quote_index.h"
#include "library/quote_source.h"

// An index entry followed to its record, as every reader of a library follows one.
struct LibraryEntry {
  enum class Outcome { sound, index_seek_failed, quote_seek_failed, damaged };
  Outcome outcome = Outcome::sound;
  LibraryDamage damage = LibraryDamage::none;
  int32_t offset = 0;
  QuoteHeader header;  // as read: for a sound entry, and for one whose body is damaged

  bool sound() const { return outcome == Outcome::sound; }
};

// What an index's size says of it: none, index_size_unknown (negative: the size could
// not be learned), index_without_entry or index_too_large. Up to 3 bytes after the last
// whole entry are ignored.
LibraryDamage index_size_damage(int64_t index_size);

// A library's two files, open, each with its size and kind learned once, read through
// a buffer the caller gives (a few KiB for one entry, 64 KiB for a walk).
class QuoteLibrary {
 public:
  QuoteLibrary(const LibraryFile& quote, const LibraryFile& index, std::span<uint8_t> buffer)
      : quote_(quote), index_file_(index), index_(index), source_(quote, buffer) {}

  const LibraryFile& quote_file() const { return quote_; }
  const LibraryFile& index_file() const { return index_file_; }
  // The count the random choice takes, wrapped to 16 bits as the format defines it.
  int16_t entry_count() const { return index_.entry_count(); }
  LibraryDamage size_damage() const { return index_size_damage(index_file_.size); }
  // The entries a walk follows: the whole ones in the index, at most 16,384.
  int usable_entries() const;
  // Reads every usable entry into room at once, before a walk; room holds 4 bytes an
  // entry. False when the read fails.
  bool read_index_ahead(std::span<uint8_t> room);

  // Follows entry k: positions the index, reads the offset, positions the quote file,
  // checks that the record starts inside it before anything of it is read (so that a
  // special file with no size is never read from), reads the header and checks it and
  // the body's reach. When sound, body() stands at the body's first byte.
  LibraryEntry entry(int16_t k) {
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
  QuoteSource& body() { return source_; }

 private:
  static LibraryEntry damaged(LibraryDamage damage, int32_t offset) {
    return {LibraryEntry::Outcome::damaged, damage, offset, {}};
  }

  const LibraryFile& quote_;
  const LibraryFile& index_file_;
  QuoteIndex index_;
  QuoteSource source_;
};
