#include "base/utf8.h"

#include "base/byte_lanes.h"

namespace {

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

// at must be below text.size(): the lead byte is read without a check.
DecodedCharacter decode_utf8(std::string_view text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  int length;
  char32_t c;
  char32_t smallest;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, smallest = 0x10000;
  } else {
    return {};
  }
  if (at + static_cast<size_t>(length) > text.size()) return {};
  for (int i = 1; i < length; ++i) {
    unsigned char b = static_cast<unsigned char>(text[at + static_cast<size_t>(i)]);
    if (!continuation(b)) return {};
    c = (c << 6) | (b & 0x3F);
  }
  // The bytes C0 80 give 0, below the 0x80 of two-byte forms, and are refused.
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  return {c, length, true};
}

namespace {

// The bytes a character takes by its first byte: 0 for a byte no character starts with.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return lead < 0xF5 ? 4 : 0;
}

// Where the valid UTF-8 of text ends: at its end, at the first invalid byte, or at a
// character that the end cuts (cut set).
size_t valid_prefix(std::string_view text, bool& cut) {
  cut = false;
  for (size_t at = 0; at < text.size();) {
    // ASCII, the most of most texts, 8 bytes at a time.
    while (at + 8 <= text.size() && (load_lanes(text.data() + at) & kLaneHighs) == 0) at += 8;
    if (at == text.size()) break;
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const size_t need = sequence_length(static_cast<unsigned char>(text[at]));
    if (need == 0) return at;
    if (at + need > text.size()) {
      // Cut only where every byte there continues the character.
      cut = true;
      for (size_t k = at + 1; k < text.size(); ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) cut = false;
      return at;
    }
    const DecodedCharacter d = decode_utf8(text, at);
    if (!d.valid) return at;
    at += static_cast<size_t>(d.length);
  }
  return text.size();
}

}  // namespace

bool Utf8Check::add(std::string_view piece) {
  if (!valid_) return false;
  // The carried character first, completed from the piece.
  while (carried_ > 0 && !piece.empty()) {
    carry_[carried_++] = piece.front();
    piece.remove_prefix(1);
    bool cut = false;
    const std::string_view held(carry_, carried_);
    const size_t end = valid_prefix(held, cut);
    if (end == held.size()) {
      carried_ = 0;
    } else if (!cut || carried_ == sizeof carry_) {
      valid_ = false;
      return false;
    }
  }
  bool cut = false;
  const size_t end = valid_prefix(piece, cut);
  if (end == piece.size()) return true;
  if (!cut) {
    valid_ = false;
    return false;
  }
  // A character takes at most 4 bytes: a cut one leaves at most 3.
  if (piece.size() - end >= sizeof carry_) {
    valid_ = false;
    return false;
  }
  carried_ = piece.size() - end;
  for (size_t k = 0; k < carried_; ++k) carry_[k] = piece[end + k];
  return true;
}
