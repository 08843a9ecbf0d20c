#include "tools/convert/record_stream.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "format/library_format.h"
#include "format/quote_header.h"

std::unique_ptr<RecordStream> RecordStream::open_in(const std::string& folder) {
  OwnedFd fd(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd.valid()) return nullptr;
  return std::make_unique<RecordStream>(std::move(fd));
}

// FALLOC_FL_KEEP_SIZE leaves the file's length as written: a file system that gives no
// room ahead is written as it would be without it.
void RecordStream::reserve(int64_t bytes) {
  const int64_t more = std::min(bytes, kLongestFile - reserved_);
  if (more <= 0 || fallocate(file_.fd(), FALLOC_FL_KEEP_SIZE, reserved_, more) != 0) return;
  reserved_ += more;
}

// The room past the end is given back: a file shortened to its own length keeps no
// block past it. Should that fail, the file's bytes are still whole.
bool RecordStream::flush() {
  if (!file_.flush()) return false;
  if (reserved_ > file_.size() && ftruncate(file_.fd(), file_.size()) == 0) reserved_ = file_.size();
  return true;
}

void RecordStream::descramble_window(uint8_t* bytes, size_t n) { descramble_bytes(bytes, n, bytes); }

void RecordStream::add(int number, std::string_view body) {
  char header[kHeaderBytes];
  write_record_header(number, static_cast<int>(body.size()), header);
  // Scrambled as it is copied into the buffer.
  file_.append({header, sizeof header}, scramble_bytes);
  file_.append(body, scramble_bytes);
}

bool RecordStream::read(int64_t offset, std::span<char> out) const {
  if (!file_.read(offset, out)) return false;
  descramble_window(reinterpret_cast<uint8_t*>(out.data()), out.size());
  return true;
}
