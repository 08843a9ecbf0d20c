#include "screen/glyph_encoding.h"

#include <algorithm>
#include <cstring>

size_t encode_glyphs(std::string_view cells, const std::array<GlyphForm, 256>& forms, char* room) {
  char* to = room;
  for (const char c : cells) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b - 0x20u < 0x5Fu) {
      *to++ = c;
      continue;
    }
    const GlyphForm& form = forms[b];
    std::memcpy(to, form.bytes, sizeof form.bytes);
    to += form.length;
  }
  return static_cast<size_t>(to - room);
}

void append_glyphs(OutputBuffer& out, std::string_view cells, const std::array<GlyphForm, 256>& forms) {
  while (!cells.empty()) {
    const size_t n = std::min(cells.size(), OutputBuffer::kCapacity / 3);
    char* room = out.room_for(3 * n);
    out.commit(encode_glyphs(cells.substr(0, n), forms, room));
    cells.remove_prefix(n);
  }
}
