#include "screen/glyph_encoding.h"

#include <algorithm>
#include <cstring>

#include "base/byte_lanes.h"

namespace {

// Printable ASCII, 8 bytes at a time where they are: copied as they are.
size_t copy_printable(const char* cells, size_t size, size_t at, char*& to) {
  for (uint64_t w; at + 8 <= size; at += 8) {
    std::memcpy(&w, cells + at, 8);
    if (lanes_not_printable(w) != 0) break;
    std::memcpy(to, &w, 8);
    to += 8;
  }
  for (; at < size && static_cast<uint8_t>(cells[at]) - 0x20u < 0x5Fu; ++at) *to++ = cells[at];
  return at;
}

}  // namespace

// A run of one glyph (a rule) is encoded once and then copied, doubling.
size_t encode_glyphs(std::string_view cells, const std::array<GlyphForm, 256>& forms, char* room) {
  char* to = room;
  const char* bytes = cells.data();
  const size_t size = cells.size();
  for (size_t at = copy_printable(bytes, size, 0, to); at < size; at = copy_printable(bytes, size, at, to)) {
    const char c = bytes[at];
    size_t same = 1;
    while (at + same < size && bytes[at + same] == c) ++same;
    const GlyphForm& form = forms[static_cast<uint8_t>(c)];
    char* first = to;
    std::memcpy(to, form.bytes, sizeof form.bytes);
    to += form.length;
    for (size_t done = 1; done < same;) {
      const size_t n = std::min(done, same - done);
      std::memcpy(to, first, n * form.length);
      to += n * form.length;
      done += n;
    }
    at += same;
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
