#include "tools/entry_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/library_format.h"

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
  if (index_ >= 0) return true;
  std::fprintf(errors, "veltis21-lib: %s: cannot be read: %s\n", quote_ < 0 ? quote_path : index_path,
               error == EINVAL ? "not a regular file" : std::strerror(error));
  return false;
}

RecordInspection inspect_entry(QuoteIndex& index, QuoteSource& source, int16_t entry, int64_t quote_size) {
  RecordInspection r;
  if (!index.seek_entry(entry)) {
    r.index_seek_failed = true;
    return r;
  }
  bool whole = false;
  r.offset = index.read_offset(whole);
  if (!whole) {
    r.damage = LibraryDamage::offset_read_short;
    return r;
  }
  if (!source.seek_record(r.offset)) {
    r.quote_seek_failed = true;
    return r;
  }
  if (quote_size >= 0 && r.offset >= quote_size) {
    r.damage = LibraryDamage::record_past_end;
    return r;
  }
  HeaderRead read = source.read_header();
  r.header = read.header;
  r.damage = check_record(r.offset, read, quote_size);
  if (r.damage != LibraryDamage::none) return r;
  for (int i = 0; i < r.header.length; ++i) {
    int b = source.next_body_byte();
    if (b < 0) {
      r.damage = LibraryDamage::body_ended_early;
      return r;
    }
    r.body += static_cast<char>(b);
  }
  return r;
}

int usable_entries(int64_t index_size) {
  return static_cast<int>(std::min<int64_t>(index_size / kIndexEntryBytes, kMaxEntries));
}
