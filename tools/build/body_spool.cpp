#include "tools/build/body_spool.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/write_all.h"

namespace {

// A memfd where the kernel has them, else an unnamed file in $TMPDIR or /tmp.
int open_spool() {
  const int memfd = memfd_create("veltis21-lib bodies", MFD_CLOEXEC);
  if (memfd >= 0) return memfd;
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  return open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

}  // namespace

// Left uninitialized: a page of the buffer is touched only when a body is written to it.
BodySpool::BodySpool() : buffer_(new char[kBufferBytes]) {}

void BodySpool::write_buffer() {
  if (!fd_.valid() && error_ == 0) {
    fd_ = OwnedFd(open_spool());
    if (!fd_.valid()) error_ = errno;
  }
  if (error_ == 0 && !write_all(fd_.get(), buffer_.get(), buffered_)) error_ = errno;
  written_ += static_cast<int64_t>(buffered_);
  buffered_ = 0;
}

void BodySpool::add(std::string_view body) {
  while (!body.empty()) {
    if (buffered_ == kBufferBytes) write_buffer();
    const size_t step = std::min(body.size(), kBufferBytes - buffered_);
    std::memcpy(buffer_.get() + buffered_, body.data(), step);
    buffered_ += step;
    body.remove_prefix(step);
  }
}

bool BodySpool::read(int64_t offset, std::span<char> out) const {
  size_t done = 0;
  while (done < out.size() && offset + static_cast<int64_t>(done) < written_) {
    const int64_t at = offset + static_cast<int64_t>(done);
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(out.size() - done), written_ - at));
    const ssize_t n = pread(fd_.get(), out.data() + done, want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  if (done == out.size()) return true;
  const int64_t at = offset + static_cast<int64_t>(done);
  if (at < written_ || at + static_cast<int64_t>(out.size() - done) > size()) return false;
  std::memcpy(out.data() + done, buffer_.get() + (at - written_), out.size() - done);
  return true;
}

SpoolWindow::SpoolWindow(const BodySpool& spool) : spool_(spool) {}

const char* SpoolWindow::body(int64_t offset, int32_t length) {
  if (offset >= spool_.written_) return spool_.buffer_.get() + (offset - spool_.written_);
  ++calls_;
  Window* oldest = &windows_[0];
  for (Window& w : windows_) {
    if (offset >= w.from && offset + length <= w.to) {
      w.used = calls_;
      return w.bytes.get() + (offset - w.from);
    }
    if (w.used < oldest->used) oldest = &w;
  }
  Window& w = *oldest;
  if (!w.bytes) w.bytes.reset(new char[kWindowBytes]);
  const int64_t reach = std::min<int64_t>(static_cast<int64_t>(kWindowBytes), spool_.size() - offset);
  w.from = w.to = 0;
  if (reach < length || !spool_.read(offset, {w.bytes.get(), static_cast<size_t>(reach)})) return nullptr;
  w.from = offset;
  w.to = offset + reach;
  w.used = calls_;
  return w.bytes.get() + (offset - w.from);
}
