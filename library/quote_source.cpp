#include "library/quote_source.h"

#include <sys/stat.h>

#include "library/library_format.h"

namespace {

constexpr int kStoredLineFeed = 0x0A;

}  // namespace

int64_t QuoteSource::file_size() const {
  struct stat info {};
  if (fstat(fileno(file_), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool QuoteSource::seek_record(int32_t offset) { return std::fseek(file_, offset, SEEK_SET) == 0; }

HeaderRead QuoteSource::read_header() {
  int count = 0;
  bool ended_by_line_feed = false;
  while (count < kHeaderBytes) {
    int c = std::getc(file_);
    if (c == EOF) break;
    line_[count++] = static_cast<uint8_t>(c);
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

int QuoteSource::next_body_byte() {
  int c = std::getc(file_);
  return c == EOF ? -1 : descramble(static_cast<uint8_t>(c));
}

LibraryDamage check_record(int32_t offset, const HeaderRead& read, int64_t quote_size) {
  if (quote_size >= 0 && offset >= quote_size) return LibraryDamage::record_past_end;
  if (read.damage != LibraryDamage::none) return read.damage;
  if (quote_size >= 0 && read.header.length > 0 &&
      int64_t{offset} + kHeaderBytes + read.header.length > quote_size)
    return LibraryDamage::body_past_end;
  return LibraryDamage::none;
}
