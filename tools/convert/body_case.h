#pragma once

#include <array>
#include <cstdint>

#include "tools/convert/utf8_locale.h"

// The C library's case mappings, from its UTF-8 locale; without one only ASCII letters
// have a known case.
class CaseMapping {
 public:
  char32_t lower(char32_t c) const;

 private:
  Utf8Locale utf8_;
};

// Each byte of a body (code page 437) to the byte of its lower case letter, or to
// itself: a letter has another case only where the code page holds both.
const std::array<uint8_t, 256>& lower_case_bytes();

// The same table for bytes that are all ASCII: A to Z to a to z, every other byte to
// itself, made with no locale. No character of the code page beyond ASCII has its lower
// case in ASCII, so a text whose bytes are all ASCII is matched alike by either table.
const std::array<uint8_t, 256>& ascii_lower_case_bytes();
