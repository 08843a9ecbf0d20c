/*
 * Opens a library's two files and follows an index entry to its record. inspect_entry leaves the
 * way to the header to look_up_record, copies what it found, and reads the body only when the
 * outcome is ready. It then counts on source standing at the body's first byte.
 */
#include "tools/entry_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/library_format.h"
#include "library/record_lookup.h"

OpenLibrary::~OpenLibrary() {
  if (quote_ >= 0) close(quote_);
  if (index_ >= 0) close(index_);
}

namespace {

// Opened without waiting (a FIFO with no writer would hang the open), and only when it
// is a regular file: a FIFO, a device or a directory has no library to read.
int open_library_file(const char* path, int& error) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // EINVAL marks a wrong kind of file, which OpenLibrary::open words as "not a regular file".
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool OpenLibrary::open(const char* quote_path, const char* index_path, std::FILE* errors) {
  int error = 0;
  quote_ = open_library_file(quote_path, error);
  if (quote_ >= 0) index_ = open_library_file(index_path, error);
  // index_ is still -1 when the quote file failed, so this one test covers both files.
  if (index_ >= 0) return true;
  std::fprintf(errors, "veltis21-lib: %s: cannot be read: %s\n", quote_ < 0 ? quote_path : index_path,
               error == EINVAL ? "not a regular file" : std::strerror(error));
  return false;
}

RecordInspection inspect_entry(QuoteIndex& index, QuoteSource& source, int16_t entry, int64_t quote_size) {
  RecordInspection r;
  const RecordLookup lookup = look_up_record(index, source, entry, -1, quote_size, false);
  r.offset = lookup.offset;
  r.header = lookup.header;
  r.damage = lookup.damage;
  r.index_seek_failed = lookup.outcome == RecordLookup::Outcome::index_seek_failed;
  r.quote_seek_failed = lookup.outcome == RecordLookup::Outcome::quote_seek_failed;
  if (lookup.outcome != RecordLookup::Outcome::ready) return r;
  for (int i = 0; i < r.header.length; ++i) {
    const int b = source.next_body_byte();
    if (b < 0) {
      // The bytes read so far stay in body, so damage must tell whether it is whole.
      r.damage = LibraryDamage::body_ended_early;
      return r;
    }
    r.body += static_cast<char>(b);
  }
  return r;
}

int usable_entries(int64_t index_size) {
  // The minimum is taken in 64 bits, before the cast, so a huge index cannot overflow the int.
  return static_cast<int>(std::min<int64_t>(index_size / kIndexEntryBytes, kMaxEntries));
}
