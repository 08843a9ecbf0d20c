#pragma once

#include <string>

#include "base/utf8.h"

// Appends the UTF-8 form of a code point (below U+110000).
inline void append_utf8(std::string& out, char32_t c) {
  char form[4];
  out.append(form, encode_utf8(c, form));
}
