#include "tools/body_search.h"

#include <bit>
#include <clocale>
#include <cstring>

#include <locale.h>
#include <wctype.h>

#include "base/code_page_437.h"
#include "base/utf8.h"
#include "screen/screen_bytes.h"
#include "tools/text_conversion.h"

namespace {

// The C library's case mappings, from its UTF-8 locale; without one only ASCII letters
// have a known case.
struct CaseMapping {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));

  CaseMapping() = default;
  CaseMapping(const CaseMapping&) = delete;
  CaseMapping& operator=(const CaseMapping&) = delete;
  ~CaseMapping() {
    if (utf8 != static_cast<locale_t>(nullptr)) freelocale(utf8);
  }
  char32_t lower(char32_t c) const {
    if (utf8 != static_cast<locale_t>(nullptr)) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
  }
};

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
    if (to.fate == CharacterFate::stored) lower[static_cast<size_t>(b)] = to.byte;
  }
  return lower;
}

// The body byte that a character of the text to find matches: its own, or its lower
// case letter's where the code page has only that one (\u00c2 finds \u00e2).
CharacterConversion byte_to_find(char32_t c, const CaseMapping& mapping) {
  // A line feed in the text is where a body's line ends.
  if (c == kLineFeed) return {CharacterFate::stored, kLineFeed};
  const CharacterConversion own = body_byte_for(c);
  if (own.fate == CharacterFate::stored) return own;
  const CharacterConversion lower = body_byte_for(mapping.lower(c));
  return lower.fate == CharacterFate::stored ? lower : own;
}

}  // namespace

const std::array<uint8_t, 256>& lower_case_bytes() {
  static const std::array<uint8_t, 256> lower = make_lower_case_bytes(CaseMapping());
  return lower;
}

SearchPattern make_search_pattern(std::string_view text) {
  SearchPattern pattern;
  const std::array<uint8_t, 256>& lower = lower_case_bytes();
  const CaseMapping mapping;
  for (size_t at = 0; at < text.size();) {
    const DecodedCharacter d = decode_utf8(text, at);
    if (!d.valid) {
      pattern.valid_utf8 = false;
      return pattern;
    }
    at += static_cast<size_t>(d.length);
    const CharacterConversion conversion = byte_to_find(d.code_point, mapping);
    if (conversion.fate != CharacterFate::stored) pattern.can_match = false;
    pattern.folded += static_cast<char>(lower[conversion.byte]);
  }
  if (pattern.folded.empty()) return pattern;
  for (int b = 0; b < 256; ++b) {
    const uint8_t folded = lower[static_cast<size_t>(b)];
    if (folded == static_cast<uint8_t>(pattern.folded.front())) pattern.starts += static_cast<char>(b);
    if (folded == static_cast<uint8_t>(pattern.folded.back())) pattern.ends += static_cast<char>(b);
  }
  return pattern;
}

namespace {

bool matches_at(const char* at, std::string_view folded, const std::array<uint8_t, 256>& lower) {
  for (size_t i = 0; i < folded.size(); ++i)
    if (lower[static_cast<uint8_t>(at[i])] != static_cast<uint8_t>(folded[i])) return false;
  return true;
}

constexpr uint64_t kOnes = 0x0101010101010101, kLows = 0x7F7F7F7F7F7F7F7F;

// The high bit of each byte of w that is one of the forms (one byte repeated 8 times),
// and no other bit.
uint64_t bytes_among(uint64_t w, uint64_t form_a, uint64_t form_b) {
  const uint64_t x = w ^ form_a, y = w ^ form_b;
  return ~(((x & kLows) + kLows) | x | kLows) | ~(((y & kLows) + kLows) | y | kLows);
}

uint64_t repeated(char c) { return kOnes * static_cast<uint8_t>(c); }

}  // namespace

// Eight places at a time are tried by their first and last bytes, each against both of
// its forms (a letter has at most two in the code page); the places that pass both are
// compared whole.
bool body_holds(std::string_view body, const SearchPattern& pattern) {
  if (!pattern.valid_utf8 || !pattern.can_match) return false;
  const std::string_view folded = pattern.folded;
  if (folded.empty()) return true;
  if (body.size() < folded.size() || pattern.starts.empty() || pattern.ends.empty()) return false;
  const std::array<uint8_t, 256>& lower = lower_case_bytes();
  const char* at = body.data();
  const char* const end = body.data() + (body.size() - folded.size()) + 1;  // past the last start
  if (pattern.starts.size() <= 2 && pattern.ends.size() <= 2) {
    const uint64_t first_a = repeated(pattern.starts.front()), first_b = repeated(pattern.starts.back());
    const uint64_t last_a = repeated(pattern.ends.front()), last_b = repeated(pattern.ends.back());
    for (uint64_t w, v; end - at >= 8; at += 8) {
      std::memcpy(&w, at, 8);
      std::memcpy(&v, at + folded.size() - 1, 8);
      for (uint64_t places = bytes_among(w, first_a, first_b) & bytes_among(v, last_a, last_b); places != 0;
           places &= places - 1) {
        if (matches_at(at + std::countr_zero(places) / 8, folded, lower)) return true;
      }
    }
  }
  for (; at < end; ++at)
    if (matches_at(at, folded, lower)) return true;
  return false;
}
