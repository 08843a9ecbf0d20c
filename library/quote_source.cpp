/*
 * Keeps a window of the file in the buffer: next_ to end_ is unread, and position_ is the file
 * offset just after it. Header and body reads consume from next_ and refill only once it meets
 * end_, since a refill overwrites the window. Seeking elsewhere empties it.
 */
#include "library/quote_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

HeaderRead QuoteSource::parsed_header(const char (&text)[kHeaderTextBytes]) {
  const HeaderParse parse = parse_header({text, sizeof text});
  HeaderRead read;
  read.header = parse.header;
  if (parse.numbers < 2) read.damage = LibraryDamage::header_without_numbers;
  return read;
}

bool QuoteSource::seek_past_held(int32_t offset) {
  if (!file_.regular && lseek(file_.fd(), offset, SEEK_SET) < 0) return false;
  position_ = offset;
  next_ = end_ = 0;
  return true;
}

bool QuoteSource::refill() {
  ssize_t n;
  do {
    n = pread(file_.fd(), buffer_.data(), buffer_.size(), position_);
  } while (n < 0 && errno == EINTR);
  // Callers see the end of the file and a read error alike, as no more bytes.
  if (n <= 0) return false;
  position_ += n;
  next_ = 0;
  end_ = static_cast<size_t>(n);
  return true;
}

// A header that the buffer's end or a stored line feed cuts, read a byte at a time.
HeaderRead QuoteSource::read_header_by_bytes() {
  uint8_t line[kHeaderBytes] = {};
  int count = 0;
  bool ended_by_line_feed = false;
  while (count < kHeaderBytes && !ended_by_line_feed) {
    if (next_ == end_ && !refill()) break;
    const uint8_t c = buffer_[next_++];
    line[count++] = c;
    // A line feed in the ninth byte still leaves a whole header, since count is already 9.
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
  return parsed_header(text);
}

size_t QuoteSource::read_body(std::span<uint8_t> out) {
  const std::span<const uint8_t> stored = stored_body(out);
  // When the bytes were gathered across refills, stored is out itself, so this descrambles in
  // place.
  descramble_bytes(stored.data(), stored.size(), out.data());
  return stored.size();
}

std::span<const uint8_t> QuoteSource::stored_body_across(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    if (next_ == end_ && !refill()) break;
    // With 4 bytes held and 10 wanted, 4 are copied, then 6 after a refill.
    const size_t n = std::min(out.size() - done, end_ - next_);
    std::memcpy(out.data() + done, buffer_.data() + next_, n);
    next_ += n;
    done += n;
  }
  return out.first(done);
}

