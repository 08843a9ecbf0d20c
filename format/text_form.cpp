#include "format/text_form.h"

#include "base/byte_lanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "base/code_page_437.h"
#include "layout/column_step.h"

namespace {

using ReverseTable = std::array<std::pair<char32_t, uint8_t>, 256>;

// Characters of the code page, sorted, with their bytes.
const ReverseTable& reverse_table() {
  static const ReverseTable table = [] {
    ReverseTable t{};
    for (int b = 0; b < 256; ++b)
      t[static_cast<size_t>(b)] = {code_page_437_character(static_cast<uint8_t>(b)), static_cast<uint8_t>(b)};
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

}  // namespace

CharacterConversion body_byte_for(char32_t c) {
  // Byte 0 and the bytes that act on the screen (but the line feed, which ends a line)
  // stand for themselves.
  if (c == 0 || (c < 0x20 && acts_on_screen(static_cast<uint8_t>(c)) && c != kLineFeed))
    return {CharacterFate::stored, static_cast<uint8_t>(c)};
  if (c < 0x20 || c == 0x7F) return {CharacterFate::bare_control, 0};
  if (c < 0x7F) return {CharacterFate::stored, static_cast<uint8_t>(c)};
  const ReverseTable& table = reverse_table();
  auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, uint8_t>{c, 0});
  if (it == table.end() || it->first != c) return {CharacterFate::no_form, 0};
  if (acts_on_screen(it->second)) return {CharacterFate::acts_as_control, it->second};
  return {CharacterFate::stored, it->second};
}

// Derived from the conversion itself, so that the two directions agree. The 16-byte test
// below writes the same set out (printable ASCII, 0, BEL, BS, TAB, LF, CR), for speed:
// a test holds it to this table for every byte.
const std::array<bool, 256> kStandsForItself = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 0x80; ++b) {
    const CharacterConversion c = body_byte_for(static_cast<char32_t>(b));
    table[static_cast<size_t>(b)] = c.fate == CharacterFate::stored && c.byte == b;
  }
  table[kLineFeed] = true;
  return table;
}();

#if defined(__SSE2__)
namespace {

// Bit k set where byte k of the 16 does not stand for itself: not printable ASCII, and
// none of 0, BEL, BS, TAB, LF and CR.
unsigned not_their_own_in_16(const char* bytes) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  // Printable ASCII, 0x20 to 0x7E, is -128 to -34 once 0x60 is added: one signed compare.
  const __m128i printable = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(0x60)), _mm_set1_epi8(-33));
  // BEL, BS, TAB and LF are 7 to 10: at most 3 once 7 is taken off, unsigned.
  const __m128i from_bell = _mm_sub_epi8(v, _mm_set1_epi8(7));
  const __m128i bell_to_feed = _mm_cmpeq_epi8(_mm_min_epu8(from_bell, _mm_set1_epi8(3)), from_bell);
  const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(printable, bell_to_feed))) & 0xFFFF;
  if (other == 0) return 0;
  const __m128i zero_or_return = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
  return other & ~static_cast<unsigned>(_mm_movemask_epi8(zero_or_return));
}

}  // namespace
#endif

namespace {

// How many of the n bytes at bytes, from the first, stand for themselves: 16 at a time
// where the machine can.
size_t run_standing_for_itself(const char* bytes, size_t n) {
  size_t end = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    for (; end + 16 <= n; end += 16) {
      if (const unsigned other = not_their_own_in_16(bytes + end); other != 0)
        return end + static_cast<size_t>(std::countr_zero(other));
    }
    if (end == n) return n;
    // The last 16 bytes, of which those before end are known to stand for themselves.
    const size_t last = n - 16;
    const unsigned other = not_their_own_in_16(bytes + last) >> (end - last);
    return other == 0 ? n : end + static_cast<size_t>(std::countr_zero(other));
  }
#endif
  while (end < n && kStandsForItself[static_cast<uint8_t>(bytes[end])]) ++end;
  return end;
}

// The text form of the n bytes at body written at to, which has room for kLongestForm
// bytes a body byte; returns where it ends. Runs that stand for themselves are copied
// whole; a run of bytes that do not, a byte at a time from the forms' table, each form
// copied as its 3 bytes, of which the next overwrites what it does not use.
char* write_text_form(const char* body, size_t n, char* to) {
  const std::array<GlyphForm, 256>& forms = code_page_437_forms(TerminalCharset::utf8);
  for (size_t at = 0; at < n;) {
    const size_t own = run_standing_for_itself(body + at, n - at);
    std::memcpy(to, body + at, own);
    to += own;
    at += own;
    for (; at < n && !kStandsForItself[static_cast<uint8_t>(body[at])]; ++at) {
      const GlyphForm& form = forms[static_cast<uint8_t>(body[at])];
      std::memcpy(to, form.bytes, kLongestForm);
      to += form.length;
    }
  }
  return to;
}

}  // namespace

void append_text_form(std::string& out, std::string_view body) {
  const size_t own = run_standing_for_itself(body.data(), body.size());
  out.append(body.data(), own);
  if (own == body.size()) return;
  const size_t start = out.size();
  out.resize(start + kLongestForm * (body.size() - own));
  char* end = write_text_form(body.data() + own, body.size() - own, out.data() + start);
  out.resize(static_cast<size_t>(end - out.data()));
}

static_assert(sizeof GlyphForm::bytes == kLongestForm);

size_t make_text_form_in_place(char* body, size_t n) {
  const size_t own = run_standing_for_itself(body, n);
  if (own == n) return n;
  const std::string rest(body + own, n - own);
  return static_cast<size_t>(write_text_form(rest.data(), rest.size(), body + own) - body);
}
