#include "tools/convert/append_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/write_all.h"

namespace {

// An unnamed file in the folder given, where its file system makes them: on a disk's
// file system its pages cost the kernel about half what a memfd's do. Else a memfd where
// the kernel has them, else an unnamed file in $TMPDIR or /tmp.
int open_unnamed_file(const std::string& folder_given) {
  if (!folder_given.empty()) {
    const int fd = open(folder_given.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
  }
  const int memfd = memfd_create("veltis21-lib bodies", MFD_CLOEXEC);
  if (memfd >= 0) return memfd;
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  return open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

}  // namespace

void AppendFile::write_buffer() {
  if (!fd_.valid() && error_ == 0) {
    fd_ = OwnedFd(open_unnamed_file(folder_));
    if (!fd_.valid()) error_ = errno;
  }
  if (error_ == 0 && !write_all(fd_.get(), buffer_.get(), buffered_)) error_ = errno;
  written_ += static_cast<int64_t>(buffered_);
  buffered_ = 0;
}

void AppendFile::append(std::string_view bytes, void (*copy)(const uint8_t* from, size_t n, uint8_t* to)) {
  // Left uninitialized: a page of the buffer is touched only when bytes are written to it.
  if (!buffer_) buffer_.reset(new char[capacity_]);
  while (!bytes.empty()) {
    if (buffered_ == capacity_) write_buffer();
    const size_t step = std::min(bytes.size(), capacity_ - buffered_);
    char* to = buffer_.get() + buffered_;
    if (copy != nullptr) {
      copy(reinterpret_cast<const uint8_t*>(bytes.data()), step, reinterpret_cast<uint8_t*>(to));
    } else {
      std::memcpy(to, bytes.data(), step);
    }
    buffered_ += step;
    bytes.remove_prefix(step);
  }
}

bool AppendFile::flush() {
  if (buffered_ > 0) write_buffer();
  return usable();
}

bool AppendFile::read(int64_t offset, std::span<char> out) const {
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

const char* FileWindow::bytes(int64_t offset, int32_t length) {
  if (!window_ || offset < from_ || offset + length > to_) {
    if (!window_) window_.reset(new char[kWindowBytes]);
    const int64_t reach = std::min<int64_t>(static_cast<int64_t>(kWindowBytes), file_.size() - offset);
    from_ = to_ = 0;
    if (reach < length || !file_.read(offset, {window_.get(), static_cast<size_t>(reach)})) return nullptr;
    if (transform_ != nullptr) transform_(reinterpret_cast<uint8_t*>(window_.get()), static_cast<size_t>(reach));
    from_ = offset;
    to_ = offset + reach;
  }
  return window_.get() + (offset - from_);
}
