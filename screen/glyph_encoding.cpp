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
  for (; at < size && is_printable_ascii(static_cast<uint8_t>(cells[at])); ++at) *to++ = cells[at];
  return at;
}

}  // namespace

// The cells from at on that hold the same byte as cells[at], 8 at a time.
size_t same_run(const char* cells, size_t size, size_t at) {
  const uint64_t eight = static_cast<uint8_t>(cells[at]) * kLaneOnes;
  size_t end = at + 1;
  for (uint64_t w; end + 8 <= size; end += 8) {
    std::memcpy(&w, cells + end, 8);
    if (w != eight) break;
  }
  while (end < size && cells[end] == cells[at]) ++end;
  return end - at;
}

// A run of one glyph (a rule) goes out 8 glyphs at a time, from their forms laid out
// once.
size_t encode_glyphs(std::string_view cells, const std::array<GlyphForm, 256>& forms, char* room) {
  char* to = room;
  const char* bytes = cells.data();
  const size_t size = cells.size();
  for (size_t at = copy_printable(bytes, size, 0, to); at < size; at = copy_printable(bytes, size, at, to)) {
    const GlyphForm& form = forms[static_cast<uint8_t>(bytes[at])];
    const size_t same = same_run(bytes, size, at);
    size_t done = 0;
    if (same >= 16) {
      char eight[8 * sizeof form.bytes];
      for (size_t k = 0; k < 8; ++k) std::memcpy(eight + k * form.length, form.bytes, sizeof form.bytes);
      const size_t step = 8 * form.length;
      for (; done + 8 <= same; done += 8) {
        std::memcpy(to, eight, sizeof eight);  // room holds 3 bytes a cell, so 24 fit
        to += step;
      }
    }
    for (; done < same; ++done) {
      std::memcpy(to, form.bytes, sizeof form.bytes);
      to += form.length;
    }
    at += same;
  }
  return static_cast<size_t>(to - room);
}

void append_glyphs(OutputBuffer& out, std::string_view cells, const std::array<GlyphForm, 256>& forms) {
  while (!cells.empty()) {
    const size_t n = std::min(cells.size(), OutputBuffer::kCapacity / 3);
    char* room = out.room_for(kMostGlyphBytes * n);
    out.commit(encode_glyphs(cells.substr(0, n), forms, room));
    cells.remove_prefix(n);
  }
}
