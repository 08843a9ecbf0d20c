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
  // Each body byte to what it is compared as, its lower case: the table the text was
  // folded by.
  std::array<uint8_t, 256> lower{};
};

SearchPattern make_search_pattern(std::string_view text);

// The same pattern for bodies as the quote file stores them, scrambled, so that a body
// is searched without being descrambled: each stored byte is compared as the lower case
// of its plain byte, and the anchor is looked for in its stored forms.
SearchPattern for_stored_bodies(const SearchPattern& pattern);

// Whether body (code page 437 bytes, lines joined by line feeds) holds the pattern.
bool body_holds(std::string_view body, const SearchPattern& pattern);
