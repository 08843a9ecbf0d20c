#include "format/quote_header.h"

#include <cstdint>
#include <cstring>

#include "base/string_slice.h"
#include "format/library_format.h"

namespace {

bool is_space(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

struct Cursor {
  std::string_view text;
  size_t at = 0;

  // The text ends at its first byte 0.
  unsigned char peek(size_t ahead = 0) const {
    size_t i = at + ahead;
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  }
  void skip_space() {
    while (peek() != 0 && is_space(peek())) ++at;
  }
};

// One %d: empty when no digit is found.
std::optional<int16_t> read_number(Cursor& c) {
  c.skip_space();
  bool negative = false;
  if ((c.peek() == '+' || c.peek() == '-') && is_digit(c.peek(1))) {
    negative = c.peek() == '-';
    ++c.at;
  }
  if (!is_digit(c.peek())) return std::nullopt;
  // Unsigned arithmetic wraps modulo 2^32, which keeps the low 16 bits exact.
  uint32_t value = 0;
  while (is_digit(c.peek())) {
    value = value * 10u + static_cast<uint32_t>(c.peek() - '0');
    ++c.at;
  }
  if (negative) value = 0u - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

// The digits from byte at on, as far as the 8 bytes go, added to value; where they end.
size_t read_digits(const unsigned char* text, size_t at, uint32_t& value) {
  for (uint32_t d; at < static_cast<size_t>(kHeaderTextBytes) && (d = text[at] - uint32_t{'0'}) <= 9; ++at)
    value = value * 10 + d;
  return at;
}

// The form the build writes, "number length" padded with spaces, read directly.
bool parse_plain_header(std::string_view text, HeaderParse& parse) {
  if (text.size() != static_cast<size_t>(kHeaderTextBytes)) return false;
  const auto* const t = reinterpret_cast<const unsigned char*>(text.data());
  uint32_t number = 0, length = 0;  // 8 digits at most: no overflow
  size_t at = read_digits(t, 0, number);
  // A digit or more, one space, a digit or more.
  if (at == 0 || at + 1 >= text.size() || t[at] != ' ' || !is_digit(t[at + 1])) return false;
  for (at = read_digits(t, at + 1, length); at < text.size(); ++at)
    if (t[at] != ' ') return false;
  parse.header = {static_cast<int16_t>(static_cast<uint16_t>(number & 0xFFFF)),
                  static_cast<int16_t>(static_cast<uint16_t>(length & 0xFFFF))};
  parse.numbers = 2;
  return true;
}

}  // namespace

HeaderParse parse_header(std::string_view text) {
  HeaderParse parse;
  if (parse_plain_header(text, parse)) return parse;
  Cursor c{slice(text, 0, kHeaderTextBytes)};
  std::optional<int16_t> number = read_number(c);
  if (!number) return parse;
  parse.header.number = *number;
  parse.numbers = 1;
  c.skip_space();
  std::optional<int16_t> length = read_number(c);
  if (!length) return parse;
  parse.header.length = *length;
  parse.numbers = 2;
  return parse;
}
