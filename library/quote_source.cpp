#include "library/quote_source.h"

#include <cerrno>

#include <unistd.h>

namespace {

constexpr int kStoredLineFeed = 0x0A;

}  // namespace

QuoteSource::QuoteSource(int fd, const struct stat& info)
    : fd_(fd), size_(static_cast<int64_t>(info.st_size)), regular_(S_ISREG(info.st_mode)) {}

int64_t QuoteSource::file_size() {
  if (size_ != kSizeNotAsked) return size_;
  struct stat info {};
  if (fstat(fd_, &info) != 0) return -1;
  regular_ = S_ISREG(info.st_mode);
  size_ = static_cast<int64_t>(info.st_size);
  return size_;
}

bool QuoteSource::seek_record(int32_t offset) {
  if (offset < 0) return false;
  if (!regular_ && lseek(fd_, offset, SEEK_SET) < 0) return false;
  position_ = offset;
  next_ = end_ = 0;
  return true;
}

bool QuoteSource::refill() {
  ssize_t n;
  do {
    n = pread(fd_, buffer_, sizeof buffer_, position_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  position_ += n;
  next_ = 0;
  end_ = static_cast<int>(n);
  return true;
}

HeaderRead QuoteSource::read_header() {
  int count = 0;
  bool ended_by_line_feed = false;
  while (count < kHeaderBytes) {
    if (next_ == end_ && !refill()) break;
    const uint8_t c = buffer_[next_++];
    line_[count++] = c;
    if (c == kStoredLineFeed) {
      ended_by_line_feed = true;
      break;
    }
  }
  // A line read ends its text with a byte 0; at the end of the file before the first
  // byte it leaves the buffer as it was.
  if (count > 0) line_[count] = 0;

  // The text is cut at 8 bytes, and all 8 are descrambled, the read's own byte 0 too.
  char text[kHeaderTextBytes];
  for (int i = 0; i < kHeaderTextBytes; ++i) text[i] = static_cast<char>(descramble(line_[i]));
  HeaderParse parse = parse_header({text, sizeof text});

  HeaderRead read{parse.header, LibraryDamage::none};
  if (count < kHeaderBytes) {
    read.damage = ended_by_line_feed ? LibraryDamage::header_cut_by_line_feed : LibraryDamage::header_cut_by_end;
  } else if (parse.numbers < 2) {
    read.damage = LibraryDamage::header_without_numbers;
  }
  return read;
}

LibraryDamage check_record(int32_t offset, const HeaderRead& read, int64_t quote_size) {
  if (quote_size >= 0 && offset >= quote_size) return LibraryDamage::record_past_end;
  if (read.damage != LibraryDamage::none) return read.damage;
  if (quote_size >= 0 && read.header.length > 0 &&
      int64_t{offset} + kHeaderBytes + read.header.length > quote_size)
    return LibraryDamage::body_past_end;
  return LibraryDamage::none;
}
