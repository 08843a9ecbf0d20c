#include "tools/convert/duplicate_finder.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/narrow.h"
#include "tools/convert/body_case.h"

// Each body byte as the loose form takes it: its lower case, or kBlank for a space, a tab
// or a line end.
std::array<uint16_t, 256> DuplicateFinder::loose_bytes() {
  std::array<uint16_t, 256> loose{};
  const std::array<uint8_t, 256>& lower = lower_case_bytes();
  for (size_t b = 0; b < loose.size(); ++b) loose[b] = lower[b];
  for (const char blank : {' ', '\t', '\n', '\r'}) loose[static_cast<uint8_t>(blank)] = kBlank;
  return loose;
}

namespace {

// Where the loose form is written: a space is due where blanks came after something
// written, and goes before the next byte kept.
struct LooseWriter {
  char* const start;
  char* out;
  bool space_due = false;

  void blank() { space_due = out != start; }
  void keep(const char* bytes, size_t n) {
    if (space_due) *out++ = ' ';
    space_due = false;
    std::memcpy(out, bytes, n);
    out += n;
  }
};

void loose_bytes_one_by_one(const char* bytes, size_t n, const std::array<uint16_t, 256>& loose, LooseWriter& w) {
  for (size_t k = 0; k < n; ++k) {
    const uint16_t form = loose[static_cast<uint8_t>(bytes[k])];
    if (form >= 0x100) {
      w.blank();
      continue;
    }
    const char c = static_cast<char>(form);
    w.keep(&c, 1);
  }
}

#if defined(__SSE2__)
// 16 ASCII bytes at once: capitals lowered by adding 0x20, and the runs between blanks
// kept whole, each stored as 16 bytes of which as many are kept as the run is long (the
// room holds 16 bytes past the form for it). False where a byte is from 0x80, whose
// case only the table knows.
bool loose_ascii_16(const char* bytes, LooseWriter& w) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  if (_mm_movemask_epi8(v) != 0) return false;
  const auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  const __m128i capital =
      _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
  const __m128i lowered = _mm_add_epi8(v, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
  const __m128i blank = _mm_or_si128(_mm_or_si128(is(' '), is('\t')), _mm_or_si128(is('\n'), is('\r')));
  const unsigned blanks = static_cast<unsigned>(_mm_movemask_epi8(blank));
  if (blanks == 0) {
    if (w.space_due) *w.out++ = ' ';
    w.space_due = false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w.out), lowered);
    w.out += 16;
    return true;
  }
  alignas(16) char forms[32];
  _mm_store_si128(reinterpret_cast<__m128i*>(forms), lowered);
  for (unsigned k = 0; k < 16;) {
    const unsigned rest = (blanks | 0x10000u) >> k;
    if ((rest & 1) != 0) {
      w.blank();
      k += static_cast<unsigned>(std::countr_one(rest));
      continue;
    }
    if (w.space_due) *w.out++ = ' ';
    w.space_due = false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w.out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(forms + k)));
    const auto n = static_cast<unsigned>(std::countr_zero(rest));
    w.out += n;
    k += n;
  }
  return true;
}
#endif

}  // namespace

// The loose form is never longer than the body: a space stands for one blank or more.
std::string_view DuplicateFinder::compared_form(std::string_view body, std::string& room) const {
  if (alike_ == Alike::exactly) return body;
  room.resize(body.size() + 16);
  LooseWriter w{room.data(), room.data()};
  size_t at = 0;
#if defined(__SSE2__)
  for (; at + 16 <= body.size(); at += 16)
    if (!loose_ascii_16(body.data() + at, w)) loose_bytes_one_by_one(body.data() + at, 16, loose_, w);
#endif
  loose_bytes_one_by_one(body.data() + at, body.size() - at, loose_, w);
  room.resize(static_cast<size_t>(w.out - w.start));
  return room;
}

namespace {

// Bodies are first told apart by the length and the first and last bytes of the form
// compared, which costs the same for a body of any length.
constexpr size_t kEnds = 32;

}  // namespace

uint32_t DuplicateFinder::hash_of(std::string_view body) {
  const std::string_view form = compared_form(body, form_);
  if (form.size() <= 2 * kEnds) return static_cast<uint32_t>(sip_hash(key_, form)) & ~kOfEnds;
  char ends[2 * kEnds + sizeof(uint64_t)];
  const uint64_t length = form.size();
  std::memcpy(ends, form.data(), kEnds);
  std::memcpy(ends + kEnds, form.data() + length - kEnds, kEnds);
  std::memcpy(ends + 2 * kEnds, &length, sizeof length);
  return static_cast<uint32_t>(sip_hash(key_, {ends, sizeof ends})) | kOfEnds;
}

// The body of that index in room, read back unless room holds it already: a body is
// compared with each of its candidates, and the bytes read for its whole hash serve the
// comparison too.
bool DuplicateFinder::load(size_t index, std::span<const KeptBody> bodies, const BodyReader& read, ReadBack& room) {
  if (room.index != index) {
    room.bytes.resize(static_cast<size_t>(bodies[index].length));
    room.index = index;
    room.read = read(bodies[index].place, room.bytes);
  }
  return room.read;
}

// A body that cannot be read back is alike to none; it is said when the library is
// written.
bool DuplicateFinder::alike(size_t i, size_t k, std::span<const KeptBody> bodies, const BodyReader& read) {
  if (alike_ == Alike::exactly && bodies[i].length != bodies[k].length) return false;
  if (!load(i, bodies, read, body_) || !load(k, bodies, read, other_body_)) return false;
  return compared_form(body_.bytes, form_) == compared_form(other_body_.bytes, other_form_);
}

// The hash of the whole form compared, of the body read back.
uint64_t DuplicateFinder::whole_hash(size_t index, std::span<const KeptBody> bodies, const BodyReader& read,
                                     ReadBack& room, std::string& form_room) {
  // A body that cannot be read back hashes to its index, alike to none.
  return load(index, bodies, read, room) ? sip_hash(key_, compared_form(room.bytes, form_room)) : ~uint64_t{index};
}

int32_t DuplicateFinder::first_in_group(size_t i, size_t head, std::span<const KeptBody> bodies,
                                        const BodyReader& read) {
  if (grouped_heads_.insert(head).second)
    groups_.emplace(whole_hash(head, bodies, read, other_body_, other_form_), narrow<uint32_t>(head));
  const uint64_t whole = whole_hash(i, bodies, read, body_, form_);
  for (auto [at, end] = groups_.equal_range(whole); at != end; ++at)
    if (alike(i, at->second, bodies, read)) return static_cast<int32_t>(at->second);
  groups_.emplace(whole, narrow<uint32_t>(i));
  return -1;
}

std::vector<int32_t> DuplicateFinder::firsts(std::span<const KeptBody> bodies, const BodyReader& read) {
  std::vector<int32_t> first(bodies.size(), -1);
  grouped_heads_.clear();
  groups_.clear();
  body_ = other_body_ = ReadBack{};
  // Open addressing, at most half full: each slot 0, or the index of a first plus 1.
  const size_t slots = std::bit_ceil(2 * bodies.size() + 2);
  std::vector<uint32_t> table(slots, 0);
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (bodies[i].place < 0) continue;
    const KeptBody& a = bodies[i];
    size_t slot = a.hash & (slots - 1);
    bool grouped = false;
    for (; table[slot] != 0; slot = (slot + 1) & (slots - 1)) {
      const uint32_t k = table[slot] - 1;
      const KeptBody& b = bodies[k];
      if (b.hash != a.hash) continue;
      if ((a.hash & kOfEnds) != 0) {
        // Loose forms of one length may be of bodies of two.
        if (alike_ == Alike::exactly && b.length != a.length) continue;
        first[i] = first_in_group(i, k, bodies, read);
        grouped = true;
        break;
      }
      if (alike(i, k, bodies, read)) {
        first[i] = static_cast<int32_t>(k);
        break;
      }
    }
    if (first[i] < 0 && !grouped) table[slot] = narrow<uint32_t>(i + 1);
  }
  std::unordered_set<size_t>().swap(grouped_heads_);
  std::unordered_multimap<uint64_t, uint32_t>().swap(groups_);
  body_ = other_body_ = ReadBack{};
  return first;
}
