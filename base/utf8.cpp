/*
 * Decodes one character by its lead byte, which sets the length and the least value allowed, then
 * takes six bits from each continuation byte.
 */
#include "base/utf8.h"

namespace {

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

// at must be below text.size(): the lead byte is read without a check.
DecodedCharacter decode_utf8(std::string_view text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  int length;
  char32_t c;
  char32_t smallest;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, smallest = 0x10000;
  } else {
    return {};
  }
  if (at + static_cast<size_t>(length) > text.size()) return {};
  for (int i = 1; i < length; ++i) {
    unsigned char b = static_cast<unsigned char>(text[at + static_cast<size_t>(i)]);
    if (!continuation(b)) return {};
    c = (c << 6) | (b & 0x3F);
  }
  // The bytes C0 80 give 0, below the 0x80 of two-byte forms, and are refused.
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  return {c, length, true};
}
