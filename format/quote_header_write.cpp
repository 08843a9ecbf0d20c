// The written form of a record header, in a file of its own: the program only reads
// headers, and so links none of this.
#include "format/quote_header.h"

#include <cstdint>
#include <cstring>

#include "format/library_format.h"

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of a value of at most 5 of them, written from to on, two at a time from
// the last; how many.
size_t put_digits(uint32_t value, char* to) {
  const size_t n = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
  size_t i = n;
  for (; value >= 10; value /= 100) {
    i -= 2;
    std::memcpy(to + i, kDigitPairs + 2 * (value % 100), 2);
  }
  if (i > 0) to[0] = static_cast<char>('0' + value);
  return n;
}

}  // namespace

// A build writes one for every record: the two numbers are put straight in their places,
// padded with spaces, and the 8 bytes go out in one fixed copy.
bool write_header_text(int number, int length, char (&out)[kHeaderTextBytes]) {
  if (number < 0 || length < 0 || number > INT16_MAX || length > INT16_MAX) return false;
  // Two 16-bit numbers and a space take at most 11 characters.
  char text[12];
  std::memset(text, ' ', sizeof text);
  size_t end = put_digits(static_cast<uint32_t>(number), text);
  end += 1 + put_digits(static_cast<uint32_t>(length), text + end + 1);
  if (end > static_cast<size_t>(kHeaderTextBytes)) return false;
  std::memcpy(out, text, kHeaderTextBytes);
  return true;
}

void write_record_header(int number, int length, char (&out)[kHeaderBytes]) {
  char text[kHeaderTextBytes];
  if (!write_header_text(number, length, text)) std::memset(text, 0, sizeof text);
  std::memcpy(out, text, sizeof text);
  out[kHeaderTextBytes] = '\n';
}
