#include "format/text_form.h"

#include "base/byte_lanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/code_page_437.h"
#include "layout/column_step.h"

namespace {

// The code page's characters beyond ASCII lie below U+0400 (Latin-1, the florin,
// Greek) and from U+2000 to U+267F (punctuation, arithmetic, box drawing, the pictorial
// glyphs): for each character there, its byte, found by the character's place; 0 for
// none, as no character beyond ASCII is byte 0. The lowest byte of a character wins. No
// character of the code page lies outside those ranges (a test holds every byte to it).
constexpr char32_t kLowFirst = 0x80, kLowEnd = 0x400, kHighFirst = 0x2000, kHighEnd = 0x2680;
struct PlacedBytes {
  std::array<uint8_t, kLowEnd - kLowFirst> low{};
  std::array<uint8_t, kHighEnd - kHighFirst> high{};

  uint8_t* slot(char32_t c) {
    if (c >= kLowFirst && c < kLowEnd) return &low[c - kLowFirst];
    if (c >= kHighFirst && c < kHighEnd) return &high[c - kHighFirst];
    return nullptr;
  }
  uint8_t byte_of(char32_t c) const {
    if (c < kLowEnd) return c >= kLowFirst ? low[c - kLowFirst] : 0;
    return c >= kHighFirst && c < kHighEnd ? high[c - kHighFirst] : 0;
  }
};

const PlacedBytes& placed_bytes() {
  static const PlacedBytes placed = [] {
    PlacedBytes p;
    for (int b = 255; b >= 0x80; --b)
      if (uint8_t* slot = p.slot(code_page_437_character(static_cast<uint8_t>(b)))) *slot = static_cast<uint8_t>(b);
    for (int b = 0x7F; b >= 1; --b)
      if (uint8_t* slot = p.slot(code_page_437_character(static_cast<uint8_t>(b)))) *slot = static_cast<uint8_t>(b);
    return p;
  }();
  return placed;
}

CharacterConversion conversion_of_byte(uint8_t byte) {
  if (acts_on_screen(byte)) return {CharacterFate::acts_as_control, byte};
  return {CharacterFate::stored, byte};
}

}  // namespace

CharacterConversion body_byte_for(char32_t c) {
  // Byte 0 and the bytes that act on the screen (but the line feed, which ends a line)
  // stand for themselves.
  if (c == 0 || (c < 0x20 && acts_on_screen(static_cast<uint8_t>(c)) && c != kLineFeed))
    return {CharacterFate::stored, static_cast<uint8_t>(c)};
  if (c < 0x20 || c == 0x7F) return {CharacterFate::bare_control, 0};
  if (c < 0x7F) return {CharacterFate::stored, static_cast<uint8_t>(c)};
  const uint8_t byte = placed_bytes().byte_of(c);
  return byte == 0 ? CharacterConversion{} : conversion_of_byte(byte);
}

namespace {

// The characters stored as they are, by their UTF-8 bytes, for a step that takes no
// branch on the text: each lead byte's kind (1 printable ASCII, 2 the lead of U+0080 to
// U+03FF, 0xC2 to 0xCF; 3 the lead 0xE2 of U+2000 to U+267F; 0 any other); the byte of a
// character of two by the lead's low 4 bits and the next byte; of three (lead 0xE2), by
// the row of the second byte (1 to 26 for 0x80 to 0x99, else 0, a row of none) and the
// third. 0 where the bytes are no such character, the code page lacks it, or its byte
// acts on the screen; a continuation byte is 0x80 to 0xBF, so no other byte finds one.
struct StoredByUtf8 {
  std::array<uint8_t, 256> kind{};
  std::array<uint8_t, 16 * 256> two{};
  std::array<uint8_t, 256> row{};
  std::array<uint8_t, 27 * 256> three{};
};

const StoredByUtf8& stored_by_utf8() {
  static const StoredByUtf8 table = [] {
    StoredByUtf8 t;
    const PlacedBytes& placed = placed_bytes();
    const auto stored = [](uint8_t byte) { return byte != 0 && !acts_on_screen(byte) ? byte : uint8_t{0}; };
    for (int b = 0x20; b < 0x7F; ++b) t.kind[static_cast<size_t>(b)] = 1;
    for (unsigned lead = 0xC2; lead <= 0xCF; ++lead) {
      t.kind[lead] = 2;
      for (unsigned next = 0x80; next <= 0xBF; ++next)
        t.two[(lead & 0x0Fu) << 8 | next] = stored(placed.byte_of(char32_t{lead & 0x1Fu} << 6 | (next & 0x3Fu)));
    }
    t.kind[0xE2] = 3;
    for (unsigned second = 0x80; second < 0x9A; ++second) {
      t.row[second] = static_cast<uint8_t>(second - 0x80 + 1);
      for (unsigned third = 0x80; third <= 0xBF; ++third)
        t.three[unsigned{t.row[second]} << 8 | third] =
            stored(placed.byte_of(0x2000 | char32_t{second & 0x3Fu} << 6 | (third & 0x3Fu)));
    }
    return t;
  }();
  return table;
}

}  // namespace

// Printable ASCII stands for itself; beyond it, only the characters the tables place
// are taken here, and any other goes to body_byte_for. Each character takes one byte
// or more: room for the text's rest is made once, and what is not filled is given back.
// While three bytes are left, each step looks up all three ways a character may be
// stored and keeps the one its lead names, so that a text that mixes them costs no
// mispredicted branch; the last two bytes are taken one way at a time.
size_t append_stored_characters(std::string_view text, size_t at, std::string& out) {
  const StoredByUtf8& table = stored_by_utf8();
  const auto* const first = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* p = first + at;
  const uint8_t* const end = first + text.size();
  const size_t kept = out.size();
  out.resize(kept + text.size() - at);
  char* const room = out.data() + kept;
  char* w = room;
  while (end - p >= 3) {
    const uint8_t lead = p[0], second = p[1], third = p[2];
    const uint8_t kind = table.kind[lead];
    const uint8_t ways[4] = {0, lead, table.two[(lead & 0x0Fu) << 8 | second],
                             table.three[unsigned{table.row[second]} << 8 | third]};
    const uint8_t byte = ways[kind];
    if (byte == 0) break;
    *w++ = static_cast<char>(byte);
    p += kind;
  }
  while (p < end) {
    const uint8_t lead = p[0];
    const uint8_t kind = table.kind[lead];
    // A character of three bytes was the loop's above, whatever is left.
    if (kind == 0 || kind == 3 || end - p < kind) break;
    const uint8_t byte = kind == 1 ? lead : table.two[(lead & 0x0Fu) << 8 | p[1]];
    if (byte == 0) break;
    *w++ = static_cast<char>(byte);
    p += kind;
  }
  out.resize(kept + static_cast<size_t>(w - room));
  return static_cast<size_t>(p - first);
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

// Each byte's text form as kLongestForm bytes, of which length are its own: a byte that
// stands for itself, as it is.
struct FormBytes {
  char bytes[kLongestForm];
  uint8_t length;
};

const std::array<FormBytes, 256>& text_forms() {
  static const std::array<FormBytes, 256> table = [] {
    std::array<FormBytes, 256> t{};
    const std::array<GlyphForm, 256>& glyphs = code_page_437_forms(TerminalCharset::utf8);
    for (size_t b = 0; b < t.size(); ++b) {
      if (kStandsForItself[b]) {
        t[b] = {{static_cast<char>(b)}, 1};
        continue;
      }
      std::memcpy(t[b].bytes, glyphs[b].bytes, kLongestForm);
      t[b].length = glyphs[b].length;
    }
    return t;
  }();
  return table;
}

static_assert(sizeof(FormBytes) == 4);

// The text form of the n bytes at body written at to, which has room for kLongestForm
// bytes a body byte; returns where it ends. Runs that stand for themselves are copied
// whole; after each, the next 32 bytes go by the table, whatever they are, so that a
// text that mixes glyphs and letters costs no mispredicted branch. Each form is copied
// as the table's 4 bytes, of which the next form overwrites what is not its own; the
// last byte's as its 3, so that nothing is written past the room.
char* write_text_form(const char* body, size_t n, char* to) {
  const std::array<FormBytes, 256>& forms = text_forms();
  if (n == 0) return to;
  for (size_t at = 0; at < n - 1;) {
    if (kStandsForItself[static_cast<uint8_t>(body[at])]) {
      const size_t own = run_standing_for_itself(body + at, n - 1 - at);
      std::memcpy(to, body + at, own);
      to += own;
      at += own;
    }
    const auto put = [&forms, &to](char byte) {
      const FormBytes& form = forms[static_cast<uint8_t>(byte)];
      std::memcpy(to, &form, sizeof form);
      to += form.length;
    };
    const size_t stop = std::min(n - 1, at + 32);
    for (; at + 4 <= stop; at += 4) {
      put(body[at]);
      put(body[at + 1]);
      put(body[at + 2]);
      put(body[at + 3]);
    }
    for (; at < stop; ++at) put(body[at]);
  }
  const FormBytes& last = forms[static_cast<uint8_t>(body[n - 1])];
  std::memcpy(to, last.bytes, kLongestForm);
  return to + last.length;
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
