#include "tools/convert/library_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "base/write_all.h"
#include "format/index_entry.h"
#include "format/library_format.h"
#include "format/quote_header.h"

LibraryImage::LibraryImage(const BuildResult& result) : result_(result) {
  index_file_.resize(result.stored.size() * kIndexEntryBytes);
  uint32_t offset = 0;
  char* entry = index_file_.data();
  for (const StoredQuotation& q : result.stored) {
    encode_index_entry(offset, entry);
    entry += kIndexEntryBytes;
    offset += static_cast<uint32_t>(record_bytes(q.length));
  }
  quote_bytes_ = offset;
}

// The records lie in number order, as the index lists them, so that the build of a
// library's dump gives the same quote file. Each piece is laid out plain, then
// scrambled, in a buffer of 256 KiB (the kernel takes a write of 256 KiB for less a
// byte than one of 64 KiB); the bodies are read from the spool through its windows.
template <typename Take>
bool LibraryImage::lay_out_quote_file(Take take) const {
  std::vector<char> buffer(size_t{1} << 18);
  SpoolWindow window(result_.bodies);
  size_t used = 0;
  auto flush = [&] {
    scramble_bytes(reinterpret_cast<const uint8_t*>(buffer.data()), used, reinterpret_cast<uint8_t*>(buffer.data()));
    const bool ok = take(std::string_view(buffer.data(), used));
    used = 0;
    return ok;
  };
  auto put = [&](const char* bytes, size_t n) {
    while (n > 0) {
      if (used == buffer.size() && !flush()) return false;
      const size_t step = std::min(n, buffer.size() - used);
      std::memcpy(buffer.data() + used, bytes, step);
      used += step, bytes += step, n -= step;
    }
    return true;
  };
  for (const StoredQuotation& q : result_.stored) {
    char header[kHeaderBytes];
    write_record_header(q.number, q.length, header);
    const char* body = window.body(q.place, q.length);
    if (body == nullptr) {
      errno = EIO;
      return false;
    }
    if (!put(header, sizeof header) || !put(body, static_cast<size_t>(q.length))) return false;
  }
  return used == 0 || flush();
}

namespace {

// Calls take(bytes) for the file's bytes, 64 KiB at a time, until take returns false.
template <typename Take>
bool copy_file(int from, Take take) {
  std::vector<char> buffer(65536);
  for (off_t at = 0;;) {
    const ssize_t n = pread(from, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!take(std::string_view(buffer.data(), static_cast<size_t>(n)))) return false;
    at += n;
  }
}

}  // namespace

template <typename Take>
bool LibraryImage::take_quote_file(Take take) const {
  return result_.records ? copy_file(result_.records->fd(), take) : lay_out_quote_file(take);
}

bool LibraryImage::write_quote_file(int fd) const {
  // Its room on the disk is taken at once, which costs the file system less than room
  // found for each page as it is written; where it gives none, it is written all the same.
  if (!result_.records && quote_bytes_ > 0) fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, quote_bytes_);
  return take_quote_file([fd](std::string_view piece) { return write_all(fd, piece.data(), piece.size()); });
}

