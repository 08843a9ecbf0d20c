/*
 * Bodies are appended to a lane's buffer, and a full buffer goes to the lane's file, so a lane's
 * bytes are its file followed by its buffer. The place that add returns is what read and
 * SpoolWindow::body take to find them again; both choose file or buffer by comparing the offset
 * with written. The first failure stays in error_ and stops further writes in every lane.
 */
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

void BodySpool::write_buffer(Lane& lane) {
  if (!lane.fd.valid() && error_ == 0) {
    lane.fd = OwnedFd(open_spool());
    if (!lane.fd.valid()) error_ = errno;
  }
  if (error_ == 0 && !write_all(lane.fd.get(), lane.buffer.get(), lane.buffered)) error_ = errno;
  // Counted even when the write failed, so that the places handed out next don't overlap earlier
  // ones.
  lane.written += static_cast<int64_t>(lane.buffered);
  lane.buffered = 0;
}

int64_t BodySpool::add(std::string_view body, size_t lane_number) {
  Lane& lane = lanes_[lane_number];
  const int64_t at = place(lane_number, lane.size());
  // Left uninitialized: a page of the buffer is touched only when a body is written to it.
  if (!lane.buffer) lane.buffer.reset(new char[kBufferBytes]);
  while (!body.empty()) {
    // A full buffer is written only when more bytes come: 40,000 bytes added to an empty lane
    // leave 32,768 in the file and 7,232 in the buffer.
    if (lane.buffered == kBufferBytes) write_buffer(lane);
    const size_t step = std::min(body.size(), kBufferBytes - lane.buffered);
    std::memcpy(lane.buffer.get() + lane.buffered, body.data(), step);
    lane.buffered += step;
    body.remove_prefix(step);
  }
  return at;
}

bool BodySpool::read(int64_t from, std::span<char> out) const {
  const Lane& lane = lanes_[lane_of(from)];
  const int64_t offset = offset_in_lane(from);
  size_t done = 0;
  while (done < out.size() && offset + static_cast<int64_t>(done) < lane.written) {
    const int64_t at = offset + static_cast<int64_t>(done);
    const size_t want =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(out.size() - done), lane.written - at));
    const ssize_t n = pread(lane.fd.get(), out.data() + done, want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  if (done == out.size()) return true;
  const int64_t at = offset + static_cast<int64_t>(done);
  // The rest has to lie wholly in the buffer; a range that runs past the lane's end fails here.
  if (at < lane.written || at + static_cast<int64_t>(out.size() - done) > lane.size()) return false;
  std::memcpy(out.data() + done, lane.buffer.get() + (at - lane.written), out.size() - done);
  return true;
}

const char* SpoolWindow::body(int64_t place, int32_t length) {
  const BodySpool::Lane& lane = spool_.lanes_[BodySpool::lane_of(place)];
  const int64_t offset = BodySpool::offset_in_lane(place);
  if (offset >= lane.written) return lane.buffer.get() + (offset - lane.written);
  Window& w = windows_[BodySpool::lane_of(place)];
  if (offset < w.from || offset + length > w.to) {
    if (!w.bytes) w.bytes.reset(new char[kWindowBytes]);
    const int64_t reach = std::min<int64_t>(static_cast<int64_t>(kWindowBytes), lane.size() - offset);
    // Emptied before the read, which may overwrite part of the window and then fail: the old range
    // would then pass off wrong bytes as a body.
    w.from = w.to = 0;
    if (reach < length || !spool_.read(place, {w.bytes.get(), static_cast<size_t>(reach)})) return nullptr;
    w.from = offset;
    w.to = offset + reach;
  }
  return w.bytes.get() + (offset - w.from);
}
