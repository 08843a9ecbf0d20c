#include "format/text_form.h"

#include "base/byte_lanes.h"

#include <algorithm>
#include <array>
#include <bit>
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

// Derived from the conversion itself, so that the two directions cannot drift apart.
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
  __m128i own = _mm_cmpeq_epi8(v, _mm_setzero_si128());
  for (const char c : {'\a', '\b', '\t', '\n', '\r'}) own = _mm_or_si128(own, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
  return not_printable_in_16(bytes) & ~static_cast<unsigned>(_mm_movemask_epi8(own));
}

}  // namespace
#endif

// Runs of bytes that stand for themselves are copied whole, found 16 bytes at a time
// where the machine can.
void append_text_form(std::string& out, std::string_view body) {
  const std::array<GlyphForm, 256>& forms = code_page_437_forms(TerminalCharset::utf8);
  out.reserve(out.size() + body.size());
  for (size_t at = 0; at < body.size();) {
    size_t end = at;
#if defined(__SSE2__)
    for (unsigned other = 0; end + 16 <= body.size(); end += 16) {
      if ((other = not_their_own_in_16(body.data() + end)) != 0) {
        end += static_cast<size_t>(std::countr_zero(other));
        break;
      }
    }
#endif
    while (end < body.size() && kStandsForItself[static_cast<uint8_t>(body[end])]) ++end;
    out.append(body.data() + at, end - at);
    if (end == body.size()) break;
    out += forms[static_cast<uint8_t>(body[end])].view();
    at = end + 1;
  }
}
