#include "tools/readers/body_search.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/code_page_437.h"
#include "base/utf8.h"
#include "format/library_format.h"
#include "layout/column_step.h"
#include "format/text_form.h"
#include "tools/build/transliteration.h"
#include "tools/build/body_case.h"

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

}  // namespace

SearchPattern make_search_pattern(std::string_view text) {
  SearchPattern pattern;
  const std::array<uint8_t, 256>& lower = lower_case_bytes();
  pattern.lower = lower;
  std::optional<CaseMapping> mapping;
  std::optional<Transliteration> transliteration;  // opened only for a character the code page lacks
  for (size_t at = 0; at < text.size();) {
    const DecodedCharacter d = decode_utf8(text, at);
    if (!d.valid) {
      pattern.valid_utf8 = false;
      return pattern;
    }
    at += static_cast<size_t>(d.length);
    const CharacterConversion conversion = byte_to_find(d.code_point, mapping);
    if (conversion.fate == CharacterFate::stored) {
      pattern.folded += static_cast<char>(lower[conversion.byte]);
      continue;
    }
    // A character the code page lacks is looked for in the closest form that --replace
    // stores for it: what was typed finds what was stored.
    if (!transliteration) transliteration.emplace();
    const bool has_form = conversion.fate == CharacterFate::no_form || conversion.fate == CharacterFate::acts_as_control;
    const std::string closest = has_form ? transliteration->closest_form(d.code_point) : std::string();
    if (closest.empty()) pattern.can_match = false;
    for (const char b : closest) pattern.folded += static_cast<char>(lower[static_cast<uint8_t>(b)]);
  }
  if (pattern.folded.empty()) return pattern;
  auto forms_of = [&lower](uint8_t folded) {
    std::string forms;
    for (int b = 0; b < 256; ++b)
      if (lower[static_cast<size_t>(b)] == folded) forms += static_cast<char>(b);
    return forms;
  };
  pattern.anchor = pattern.folded.size() - 1;
  pattern.anchor_forms = forms_of(static_cast<uint8_t>(pattern.folded.back()));
  for (size_t i = 0; i < pattern.folded.size() && pattern.anchor_forms.size() > 1; ++i) {
    if (pattern.folded[i] == ' ') continue;
    std::string forms = forms_of(static_cast<uint8_t>(pattern.folded[i]));
    if (forms.size() == 1) pattern.anchor = i, pattern.anchor_forms = std::move(forms);
  }
  return pattern;
}

SearchPattern for_stored_bodies(const SearchPattern& pattern) {
  SearchPattern stored = pattern;
  for (int b = 0; b < 256; ++b) stored.lower[scramble(static_cast<uint8_t>(b))] = pattern.lower[static_cast<size_t>(b)];
  for (char& form : stored.anchor_forms) form = static_cast<char>(scramble(static_cast<uint8_t>(form)));
  return stored;
}

namespace {

bool matches_at(const char* at, std::string_view folded, const std::array<uint8_t, 256>& lower) {
  for (size_t i = 0; i < folded.size(); ++i)
    if (lower[static_cast<uint8_t>(at[i])] != static_cast<uint8_t>(folded[i])) return false;
  return true;
}

}  // namespace

// The anchor's forms are found by memchr(3), one stream each, taken in the order they
// lie; each place found is compared whole.
bool body_holds(std::string_view body, const SearchPattern& pattern) {
  if (!pattern.valid_utf8 || !pattern.can_match) return false;
  const std::string_view folded = pattern.folded;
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
