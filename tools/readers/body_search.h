#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Text to find in quotation bodies, in the bodies' own code page 437 bytes: each
// character there is one byte, so matching bytes matches whole characters. Letters
// match in either case wherever the code page holds both cases of one.
struct SearchPattern {
  bool valid_utf8 = true;
  // False when the text holds a character that no body can hold (one without a form
  // in the code page, or the glyph of a byte that acts on the screen).
  bool can_match = true;
  std::string folded;  // the body bytes of the text, each in its lower case
  // The byte of the text that a match is looked for by, and every byte that folds to it:
  // one that has a single form where the text has one (a digit, a sign), as it is seldom
  // as common as a letter.
  size_t anchor = 0;
  std::string anchor_forms;
  // A second byte of the text and its forms, the one with the fewest forms after the
  // anchor: a body is looked at 32 places at a time for both at once, where the
  // processor has AVX2, so that a place is compared whole only where two of its bytes fit.
  size_t partner = 0;
  std::string partner_forms;
  // Where the anchor and the partner have two forms at most: the anchor's two, then the
  // partner's two (a single form taken twice), each byte repeated in 32 lanes, which a
  // block of places is compared with; and the search by blocks, for a body with room
  // for one, from place from (a multiple of 32) on: none where the places are not
  // looked at in blocks.
  std::array<std::array<uint8_t, 32>, 4> pair_lanes{};
  using BlockSearch = bool (*)(std::string_view body, const SearchPattern& pattern, size_t from);
  BlockSearch by_32 = nullptr;
  // Each body byte to what it is compared as, its lower case: the table the text was
  // folded by.
  std::array<uint8_t, 256> lower{};
};

SearchPattern make_search_pattern(std::string_view text);

// The same pattern for bodies as the quote file stores them, scrambled, so that a body
// is searched without being descrambled: each stored byte is compared as the lower case
// of its plain byte, and the anchor and its partner are looked for in their stored
// forms.
SearchPattern for_stored_bodies(const SearchPattern& pattern);

// Whether body (code page 437 bytes, lines joined by line feeds) holds the pattern.
bool body_holds(std::string_view body, const SearchPattern& pattern);
