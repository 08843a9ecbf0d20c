#include "library/quote_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "base/byte_lanes.h"

namespace {

constexpr int kStoredLineFeed = 0x0A;

HeaderRead parsed(const char (&text)[kHeaderTextBytes]) {
  const HeaderParse parse = parse_header({text, sizeof text});
  HeaderRead read;
  read.header = parse.header;
  if (parse.numbers < 2) read.damage = LibraryDamage::header_without_numbers;
  return read;
}

}  // namespace

// A record that lies in what the buffer holds is read from there: a regular file does
// not change under its reader.
bool QuoteSource::seek_record(int32_t offset) {
  if (offset < 0) return false;
  if (!file_.regular && lseek(file_.fd, offset, SEEK_SET) < 0) return false;
  const int64_t held_from = position_ - static_cast<int64_t>(end_);
  if (file_.regular && offset >= held_from && offset < position_) {
    next_ = static_cast<size_t>(offset - held_from);
    return true;
  }
  position_ = offset;
  next_ = end_ = 0;
  return true;
}

bool QuoteSource::refill() {
  ssize_t n;
  do {
    n = pread(file_.fd, buffer_.data(), buffer_.size(), position_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  position_ += n;
  next_ = 0;
  end_ = static_cast<size_t>(n);
  return true;
}

HeaderRead QuoteSource::read_header() {
  if (end_ - next_ >= static_cast<size_t>(kHeaderBytes)) {
    // The whole header lies in the buffer, and where no stored line feed cuts its text
    // (the usual case), its 8 bytes are descrambled at once.
    uint64_t stored;
    std::memcpy(&stored, buffer_.data() + next_, sizeof stored);
    if (lanes_below(stored ^ (kStoredLineFeed * kLaneOnes), 1) == 0) {
      next_ += kHeaderBytes;
      const uint64_t plain = lanes_plus(stored, kScrambleOffset);
      char text[kHeaderTextBytes];
      std::memcpy(text, &plain, sizeof text);
      return parsed(text);
    }
  }
  uint8_t line[kHeaderBytes] = {};
  int count = 0;
  bool ended_by_line_feed = false;
  while (count < kHeaderBytes && !ended_by_line_feed) {
    if (next_ == end_ && !refill()) break;
    const uint8_t c = buffer_[next_++];
    line[count++] = c;
    if (c == kStoredLineFeed) {
      ended_by_line_feed = true;
      break;
    }
  }
  // A header cut short is damage whatever it holds: only a whole one is parsed.
  if (count < kHeaderBytes) {
    HeaderRead read;
    read.damage = ended_by_line_feed ? LibraryDamage::header_cut_by_line_feed : LibraryDamage::header_cut_by_end;
    return read;
  }
  char text[kHeaderTextBytes];
  for (int i = 0; i < kHeaderTextBytes; ++i) text[i] = static_cast<char>(descramble(line[i]));
  return parsed(text);
}

size_t QuoteSource::read_body(std::span<uint8_t> out) {
  const std::span<const uint8_t> stored = stored_body(out);
  descramble_bytes(stored.data(), stored.size(), out.data());
  return stored.size();
}

std::span<const uint8_t> QuoteSource::stored_body(std::span<uint8_t> out) {
  if (end_ - next_ >= out.size()) {
    const std::span<const uint8_t> held = buffer_.subspan(next_, out.size());
    next_ += out.size();
    return held;
  }
  size_t done = 0;
  while (done < out.size()) {
    if (next_ == end_ && !refill()) break;
    const size_t n = std::min(out.size() - done, end_ - next_);
    std::memcpy(out.data() + done, buffer_.data() + next_, n);
    next_ += n;
    done += n;
  }
  return out.first(done);
}

LibraryDamage check_record(int32_t offset, const HeaderRead& read, int64_t quote_size) {
  if (read.damage != LibraryDamage::none) return read.damage;
  if (quote_size >= 0 && read.header.length > 0 &&
      int64_t{offset} + kHeaderBytes + read.header.length > quote_size)
    return LibraryDamage::body_past_end;
  return LibraryDamage::none;
}
