/*
 * Appends records to an unnamed file, scrambled, and reads bodies back plain while appending goes
 * on. Offsets count the bytes handed in, whether they are in the file or still buffered, so an
 * offset stays good when the buffer goes out. The first write error is kept and later writes are
 * skipped. flush() has to come before the file is used through its descriptor.
 */
#include "tools/build/record_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "base/write_all.h"
#include "format/library_format.h"
#include "format/quote_header.h"

std::unique_ptr<RecordStream> RecordStream::open_in(const std::string& folder) {
  OwnedFd fd(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd.valid()) return nullptr;
  return std::make_unique<RecordStream>(std::move(fd));
}

RecordStream::RecordStream(OwnedFd fd) : fd_(std::move(fd)), buffer_(new uint8_t[kBufferBytes]) {}

void RecordStream::write_buffer() {
  // Scrambled where it lies, as it goes out.
  scramble_bytes(buffer_.get(), buffered_);
  if (error_ == 0 && !write_all(fd_.get(), reinterpret_cast<const char*>(buffer_.get()), buffered_)) error_ = errno;
  // Counted even after a failure, so that size() and the offsets given out stay consistent;
  // usable() tells that bytes are missing.
  written_ += static_cast<int64_t>(buffered_);
  buffered_ = 0;
}

void RecordStream::put(const char* bytes, size_t n) {
  while (n > 0) {
    // A full buffer waits for the next byte: 70000 bytes put into an empty one write 65536 and
    // leave 4464 buffered.
    if (buffered_ == kBufferBytes) write_buffer();
    const size_t step = std::min(n, kBufferBytes - buffered_);
    std::memcpy(buffer_.get() + buffered_, bytes, step);
    buffered_ += step, bytes += step, n -= step;
  }
}

int64_t RecordStream::add(int number, std::string_view body) {
  char header[kHeaderBytes];
  if (!write_header_text(number, static_cast<int>(body.size()), reinterpret_cast<char(&)[kHeaderTextBytes]>(header)))
    std::memset(header, 0, kHeaderTextBytes);
  header[kHeaderTextBytes] = '\n';
  put(header, sizeof header);
  const int64_t at = size();
  put(body.data(), body.size());
  return at;
}

bool RecordStream::flush() {
  if (buffered_ > 0) write_buffer();
  return usable();
}

bool RecordStream::read(int64_t offset, std::span<char> out) const {
  size_t done = 0;
  auto* bytes = reinterpret_cast<uint8_t*>(out.data());
  while (done < out.size() && offset + static_cast<int64_t>(done) < written_) {
    const int64_t at = offset + static_cast<int64_t>(done);
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(out.size() - done), written_ - at));
    const ssize_t n = pread(fd_.get(), bytes + done, want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // pread leaves the append position alone, and descrambling is given no position, so a short
    // read can be undone piece by piece.
    descramble_bytes(bytes + done, static_cast<size_t>(n), bytes + done);
    done += static_cast<size_t>(n);
  }
  if (done == out.size()) return true;
  // The rest still lies in the buffer, plain.
  const int64_t at = offset + static_cast<int64_t>(done);
  if (at < written_ || at + static_cast<int64_t>(out.size() - done) > size()) return false;
  std::memcpy(bytes + done, buffer_.get() + (at - written_), out.size() - done);
  return true;
}

const char* RecordStream::body(int64_t offset, int32_t length) {
  if (offset < window_from_ || offset + length > window_to_) {
    if (!window_) window_.reset(new char[kBufferBytes]);
    const int64_t reach = std::min<int64_t>(static_cast<int64_t>(kBufferBytes), size() - offset);
    // Emptied first, so that a failed read leaves no range claimed over bytes partly overwritten.
    // A body longer than 64 KiB gets null.
    window_from_ = window_to_ = 0;
    if (reach < length || !read(offset, {window_.get(), static_cast<size_t>(reach)})) return nullptr;
    window_from_ = offset;
    window_to_ = offset + reach;
  }
  return window_.get() + (offset - window_from_);
}
