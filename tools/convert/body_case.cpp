/*
 * Builds the two 256-entry tables that lower a body's bytes, each made on its first call and
 * shared after that. The fuller one takes a byte to its character, lowers that through
 * CaseMapping, and converts the result back to a byte.
 */
#include "tools/convert/body_case.h"

#include <wctype.h>

#include "base/code_page_437.h"
#include "layout/column_step.h"
#include "format/text_form.h"

char32_t CaseMapping::lower(char32_t c) const {
  // The locale is passed in explicitly, so the process's own locale plays no part.
  if (utf8_.get() != locale_t{}) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8_.get()));
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

namespace {

std::array<uint8_t, 256> make_lower_case_bytes(const CaseMapping& mapping) {
  std::array<uint8_t, 256> lower{};
  for (int b = 0; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    lower[static_cast<size_t>(b)] = byte;
    // Bytes that act on the screen show no glyph in a body.
    if (b < 0x80 && acts_on_screen(byte)) continue;
    const char32_t c = code_page_437_character(byte);
    const char32_t l = mapping.lower(c);
    if (l == c) continue;
    const CharacterConversion to = body_byte_for(l);
    // A lower case letter that the code page lacks leaves the byte mapped to itself.
    if (to.fate == CharacterFate::stored) lower[static_cast<size_t>(b)] = to.byte;
  }
  return lower;
}

}  // namespace

const std::array<uint8_t, 256>& lower_case_bytes() {
  static const std::array<uint8_t, 256> lower = make_lower_case_bytes(CaseMapping());
  return lower;
}

const std::array<uint8_t, 256>& ascii_lower_case_bytes() {
  static const std::array<uint8_t, 256> lower = [] {
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b)
      table[static_cast<size_t>(b)] = static_cast<uint8_t>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
    return table;
  }();
  return lower;
}
