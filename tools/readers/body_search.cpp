#include "tools/readers/body_search.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "base/code_page_437.h"
#include "base/processor_features.h"
#include "base/utf8.h"
#include "format/library_format.h"
#include "layout/column_step.h"
#include "format/text_form.h"
#include "tools/convert/transliteration.h"
#include "tools/convert/body_case.h"

namespace {

// The body byte that a character of the text to find matches: its own, or its lower
// case letter's where the code page has only that one (a capital A circumflex, which
// it lacks, finds the small one).
// The mapping is made when first wanted: a text the code page holds as it is needs none.
CharacterConversion byte_to_find(char32_t c, std::optional<CaseMapping>& mapping) {
  // A line feed in the text is where a body's line ends.
  if (c == kLineFeed) return {CharacterFate::stored, kLineFeed};
  const CharacterConversion own = body_byte_for(c);
  if (own.fate == CharacterFate::stored) return own;
  if (!mapping) mapping.emplace();
  const CharacterConversion lower = body_byte_for(mapping->lower(c));
  return lower.fate == CharacterFate::stored ? lower : own;
}

// Every body byte that folds to folded.
std::string forms_of(uint8_t folded, const std::array<uint8_t, 256>& lower) {
  std::string forms;
  for (int b = 0; b < 256; ++b)
    if (lower[static_cast<size_t>(b)] == folded) forms += static_cast<char>(b);
  return forms;
}

// The partner: the byte with the fewest forms, a space only where there is no other (it is the
// commonest byte of a text), the one farthest from the anchor among equals.
void choose_partner(SearchPattern& pattern, const std::array<uint8_t, 256>& lower) {
  const auto distance = [&pattern](size_t at) { return at > pattern.anchor ? at - pattern.anchor : pattern.anchor - at; };
  pattern.partner = pattern.anchor;
  pattern.partner_forms = pattern.anchor_forms;
  size_t best = SIZE_MAX;
  for (size_t i = 0; i < pattern.folded.size(); ++i) {
    if (i == pattern.anchor) continue;
    std::string forms = forms_of(static_cast<uint8_t>(pattern.folded[i]), lower);
    const size_t cost = forms.size() + (pattern.folded[i] == ' ' ? 256 : 0);
    if (cost < best || (cost == best && distance(i) > distance(pattern.partner)))
      best = cost, pattern.partner = i, pattern.partner_forms = std::move(forms);
  }
}

// Below, beside the block searches it chooses.
void fill_pair_lanes(SearchPattern& pattern);

}  // namespace

SearchPattern make_search_pattern(std::string_view text) {
  SearchPattern pattern;
  std::optional<CaseMapping> mapping;
  std::optional<Transliteration> transliteration;  // opened only for a character the code page lacks
  std::string bytes;                               // the text's body bytes, before folding
  for (size_t at = 0; at < text.size();) {
    const DecodedCharacter d = decode_utf8(text, at);
    if (!d.valid) {
      pattern.valid_utf8 = false;
      return pattern;
    }
    at += static_cast<size_t>(d.length);
    const CharacterConversion conversion = byte_to_find(d.code_point, mapping);
    if (conversion.fate == CharacterFate::stored) {
      bytes += static_cast<char>(conversion.byte);
      continue;
    }
    // A character the code page lacks is looked for in the closest form that --replace
    // stores for it: what was typed finds what was stored.
    if (!transliteration) transliteration.emplace();
    const bool has_form = conversion.fate == CharacterFate::no_form || conversion.fate == CharacterFate::acts_as_control;
    const std::string closest = has_form ? transliteration->closest_form(d.code_point) : std::string();
    if (closest.empty()) pattern.can_match = false;
    bytes += closest;
  }
  // The locale's case table is loaded only for bytes that need it, where some is not ASCII.
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<uint8_t>(b) < 0x80; });
  const std::array<uint8_t, 256>& lower = ascii ? ascii_lower_case_bytes() : lower_case_bytes();
  pattern.lower = lower;
  for (const char b : bytes) pattern.folded += static_cast<char>(lower[static_cast<uint8_t>(b)]);
  if (pattern.folded.empty()) return pattern;
  pattern.anchor = pattern.folded.size() - 1;
  pattern.anchor_forms = forms_of(static_cast<uint8_t>(pattern.folded.back()), lower);
  for (size_t i = 0; i < pattern.folded.size() && pattern.anchor_forms.size() > 1; ++i) {
    if (pattern.folded[i] == ' ') continue;
    std::string forms = forms_of(static_cast<uint8_t>(pattern.folded[i]), lower);
    if (forms.size() == 1) pattern.anchor = i, pattern.anchor_forms = std::move(forms);
  }
  choose_partner(pattern, lower);
  fill_pair_lanes(pattern);
  return pattern;
}

SearchPattern for_stored_bodies(const SearchPattern& pattern) {
  SearchPattern stored = pattern;
  for (int b = 0; b < 256; ++b) stored.lower[scramble(static_cast<uint8_t>(b))] = pattern.lower[static_cast<size_t>(b)];
  for (std::string* forms : {&stored.anchor_forms, &stored.partner_forms})
    for (char& form : *forms) form = static_cast<char>(scramble(static_cast<uint8_t>(form)));
  fill_pair_lanes(stored);
  return stored;
}

namespace {

bool matches_at(const char* at, std::string_view folded, const std::array<uint8_t, 256>& lower) {
  for (size_t i = 0; i < folded.size(); ++i)
    if (lower[static_cast<uint8_t>(at[i])] != static_cast<uint8_t>(folded[i])) return false;
  return true;
}

#if VELTIS_CAN_USE_AVX2
// The rest of a search whose block at place p marks candidates: each is compared whole,
// then the blocks after p are searched, by rest. Apart from the blocks' loop, which a
// call would crowd out of registers, as few blocks mark any.
[[gnu::noinline]] bool holds_past_candidates(std::string_view body, const SearchPattern& pattern, size_t p,
                                             uint32_t candidates, size_t last_block, SearchPattern::BlockSearch rest) {
  for (; candidates != 0; candidates &= candidates - 1)
    if (matches_at(body.data() + p + std::countr_zero(candidates), pattern.folded, pattern.lower)) return true;
  return p < last_block && rest(body, pattern, p + 32);
}

[[gnu::target("avx2")]] inline __m256i lanes_32(const std::array<uint8_t, 32>& repeated) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(repeated.data()));
}

// A body with room for a block of 32 places, every read inside it, from place from on:
// blocks from there, the last moved back to end at the last place a match may start.
// The template's arguments say whether the anchor and the partner have a second form to
// compare with.
template <bool kTwoAnchorForms, bool kTwoPartnerForms>
[[gnu::target("avx2")]] bool holds_by_32(std::string_view body, const SearchPattern& pattern, size_t from) {
  const std::array<std::array<uint8_t, 32>, 4>& lanes = pattern.pair_lanes;
  const __m256i anchor_a = lanes_32(lanes[0]), anchor_b = lanes_32(lanes[1]);
  const __m256i partner_a = lanes_32(lanes[2]), partner_b = lanes_32(lanes[3]);
  const size_t last_block = body.size() - pattern.folded.size() - 31;
  for (size_t p = from;; p += 32) {
    p = std::min(p, last_block);
    const char* const at = body.data() + p;
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + pattern.anchor));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + pattern.partner));
    __m256i fits_a = _mm256_cmpeq_epi8(a, anchor_a), fits_b = _mm256_cmpeq_epi8(b, partner_a);
    if constexpr (kTwoAnchorForms) fits_a = _mm256_or_si256(fits_a, _mm256_cmpeq_epi8(a, anchor_b));
    if constexpr (kTwoPartnerForms) fits_b = _mm256_or_si256(fits_b, _mm256_cmpeq_epi8(b, partner_b));
    const auto both = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(fits_a, fits_b)));
    if (both != 0)
      return holds_past_candidates(body, pattern, p, both, last_block, holds_by_32<kTwoAnchorForms, kTwoPartnerForms>);
    if (p == last_block) return false;
  }
}
#endif

// The lanes for the anchor's and the partner's forms, as the bodies searched store them,
// and the block searches for their numbers of forms.
void fill_pair_lanes(SearchPattern& pattern) {
  pattern.by_32 = nullptr;
  const std::string_view forms[2] = {pattern.anchor_forms, pattern.partner_forms};
  if (!pattern.valid_utf8 || !pattern.can_match || pattern.folded.empty()) return;
  for (const std::string_view f : forms)
    if (f.empty() || f.size() > 2) return;
  for (size_t k = 0; k < 4; ++k) pattern.pair_lanes[k].fill(static_cast<uint8_t>(forms[k / 2][k % 2 % forms[k / 2].size()]));
  const size_t choice = (forms[0].size() == 2 ? 2u : 0u) + (forms[1].size() == 2 ? 1u : 0u);
#if VELTIS_CAN_USE_AVX2
  constexpr SearchPattern::BlockSearch by_32[] = {holds_by_32<false, false>, holds_by_32<false, true>,
                                                  holds_by_32<true, false>, holds_by_32<true, true>};
  if (processor_has_avx2()) pattern.by_32 = by_32[choice];
#endif
  (void)choice;
}

}  // namespace

// A body long enough for a block is looked at 32 places at a time (see SearchPattern);
// otherwise the anchor's forms are found by memchr(3), one stream each, taken in the
// order they lie. Each place found is compared whole.
bool body_holds(std::string_view body, const SearchPattern& pattern) {
  const std::string_view folded = pattern.folded;
  if (pattern.by_32 != nullptr && body.size() >= folded.size() + 31) return pattern.by_32(body, pattern, 0);
  if (!pattern.valid_utf8 || !pattern.can_match) return false;
  if (folded.empty()) return true;
  if (body.size() < folded.size() || pattern.anchor_forms.empty()) return false;
  const std::array<uint8_t, 256>& lower = pattern.lower;
  // The anchor of a match lies in [from, to).
  const char* const from = body.data() + pattern.anchor;
  const char* const to = body.data() + (body.size() - folded.size()) + pattern.anchor + 1;
  constexpr size_t kMostForms = 4;
  const char* next[kMostForms];
  const size_t streams = std::min(pattern.anchor_forms.size(), kMostForms);
  auto find = [&](size_t k, const char* at) {
    next[k] = at < to ? static_cast<const char*>(std::memchr(at, pattern.anchor_forms[k], static_cast<size_t>(to - at)))
                      : nullptr;
  };
  if (pattern.anchor_forms.size() > kMostForms) {
    for (const char* at = from; at < to; ++at)
      if (matches_at(at - pattern.anchor, folded, lower)) return true;
    return false;
  }
  for (size_t k = 0; k < streams; ++k) find(k, from);
  for (;;) {
    size_t first = streams;
    for (size_t k = 0; k < streams; ++k)
      if (next[k] != nullptr && (first == streams || next[k] < next[first])) first = k;
    if (first == streams) return false;
    if (matches_at(next[first] - pattern.anchor, folded, lower)) return true;
    find(first, next[first] + 1);
  }
}
