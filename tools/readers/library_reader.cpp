/*
 * Opens a quote file with its index and follows index entries to their records, for commands that
 * walk a library. open() must succeed before an entry is read, since it makes the QuoteLibrary and
 * the rooms that reads fill. Both entry() forms and stored_entry() go through follow(), which
 * turns a body cut short into damage; entry() then descrambles, while stored_entry() hands on the
 * scrambled bytes. The free functions word an entry's place and damage.
 */
#include "tools/report/quoted_name.h"
#include "tools/readers/library_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>



#include "base/prefault.h"
#include "format/library_format.h"

namespace {

constexpr int64_t kBufferBytes = 1 << 16;

// A FIFO, a device or a directory has no library to read.
int open_regular_file(const char* path, LibraryFile& file) {
  if (const int error = open_library_file(path, file); error != 0) return error;
  if (file.regular) return 0;
  // Emptied so that its fd() turns negative: open() tells by quote_.fd() which of the two paths to
  // name.
  file = {};
  return EINVAL;
}

// A body that the quote file cuts short is damage.
LibraryEntry cut_short(LibraryEntry e) {
  e.outcome = LibraryEntry::Outcome::damaged;
  e.damage = LibraryDamage::body_ended_early;
  return e;
}

}  // namespace

std::string LibraryReader::open(const char* quote_path, const char* index_path) {
  int error = open_regular_file(quote_path, quote_);
  if (error == 0) error = open_regular_file(index_path, index_);
  if (error != 0) {
    return quoted_name(quote_.fd() < 0 ? quote_path : index_path) +
           ": cannot be read: " + (error == EINVAL ? "not a regular file" : std::strerror(error));
  }
  // As large as the quote file, up to 64 KiB.
  const size_t buffer_bytes = static_cast<size_t>(std::clamp<int64_t>(quote_.size, 4096, kBufferBytes));
  // A quote file of 1,000 bytes gets 4,096, one of 20,000 gets 20,000 and one of 1,000,000 gets
  // 65,536.
  buffer_.reset(new uint8_t[buffer_bytes]);
  prefault_for_writing(buffer_.get(), buffer_bytes);
  library_ = std::make_unique<QuoteLibrary>(quote_, index_, std::span(buffer_.get(), buffer_bytes));
  const size_t index_bytes = static_cast<size_t>(library_->usable_entries()) * kIndexEntryBytes;
  index_bytes_.reset(new uint8_t[index_bytes]);
  prefault_for_writing(index_bytes_.get(), index_bytes);
  if (!library_->read_index_ahead({index_bytes_.get(), index_bytes})) return quoted_name(index_path) + ": cannot be read: " + std::strerror(errno);
  return {};
}

// Inlined into both readers: a walk calls it for every entry.
[[gnu::always_inline]] inline LibraryEntry LibraryReader::follow(int k, std::span<uint8_t> room,
                                                              std::span<const uint8_t>& stored) {
  stored = {};
  LibraryEntry e = library_->entry(static_cast<int16_t>(k));
  if (!e.sound() || e.header.length <= 0) return e;
  const size_t length = static_cast<size_t>(e.header.length);
  // Given no offset, stored_body() relies on the entry() call above having reached this record.
  // With a length of 300 and 120 bytes left in the file, the read is short and stored stays empty.
  const std::span<const uint8_t> read = library_->body().stored_body(room.first(length));
  if (read.size() < length) return cut_short(e);
  stored = read;
  return e;
}

LibraryEntry LibraryReader::entry(int k, std::string_view& body) {
  if (!body_) body_.reset(new uint8_t[INT16_MAX]);
  return entry(k, {body_.get(), INT16_MAX}, body);
}

LibraryEntry LibraryReader::entry(int k, std::span<uint8_t> room, std::string_view& body) {
  body = {};
  std::span<const uint8_t> stored;
  const LibraryEntry e = follow(k, room, stored);
  if (stored.empty()) return e;
  // Where follow() had to copy, stored already lies in room, and the bytes are descrambled in
  // place.
  descramble_bytes(stored.data(), stored.size(), room.data());
  body = {reinterpret_cast<const char*>(room.data()), stored.size()};
  return e;
}

LibraryEntry LibraryReader::stored_entry(int k, std::string_view& stored) {
  if (!body_) body_.reset(new uint8_t[INT16_MAX]);
  std::span<const uint8_t> read;
  const LibraryEntry e = follow(k, {body_.get(), INT16_MAX}, read);
  // An empty view comes of an empty body and of damage alike; the returned entry tells them apart.
  stored = {reinterpret_cast<const char*>(read.data()), read.size()};
  return e;
}

std::string entry_place(int entry, const LibraryEntry& r) {
  // In these cases the header was read, so its number can be given: "entry 3 (quote 12, offset
  // 480)", but "entry 3 (offset 480)" for other damage.
  const bool numbered = r.outcome == LibraryEntry::Outcome::sound || r.damage == LibraryDamage::body_past_end ||
                        r.damage == LibraryDamage::body_ended_early;
  return "entry " + std::to_string(entry) + " (" + (numbered ? "quote " + std::to_string(r.header.number) + ", " : "") +
         "offset " + std::to_string(r.offset) + ")";
}

std::string damaged_entry(const char* quote_path, const char* index_path, int entry, const LibraryEntry& r) {
  const bool in_index = r.outcome == LibraryEntry::Outcome::index_seek_failed ||
                        (r.outcome == LibraryEntry::Outcome::damaged && damage_is_in_index(r.damage));
  return quoted_name(in_index ? index_path : quote_path) + ": " + entry_place(entry, r) + " is damaged";
}

bool begins_as_quote_file(const char* path) {
  LibraryFile file;
  if (open_regular_file(path, file) != 0) return false;
  // The first record read as every reader reads one.
  uint8_t buffer[kHeaderBytes];
  QuoteSource source(file, buffer);
  const HeaderRead read = source.read_header();
  // A first record of length 0 answers false, whatever check_record() says of it.
  return read.header.length > 0 && check_record(0, read, file.size) == LibraryDamage::none;
}
