#pragma once

#include <cstddef>
#include <string_view>

// The UTF-8 form of a code point (below U+110000) in out; returns its length, 1 to 4.
constexpr size_t encode_utf8(char32_t c, char (&out)[4]) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}


// One character decoded from UTF-8: its code point and how many bytes it took. An
// invalid sequence (a stray continuation byte, an overlong form, a surrogate, a value
// past U+10FFFF, a sequence cut short) gives valid == false and a length of 1.
struct DecodedCharacter {
  char32_t code_point = 0;
  int length = 1;
  bool valid = false;
};

DecodedCharacter decode_utf8(std::string_view text, size_t at);

// Whether a text given in pieces, cut anywhere, is all valid UTF-8: a character that a
// piece's end cuts is carried to the next.
class Utf8Check {
 public:
  // False once a byte is no UTF-8.
  bool add(std::string_view piece);
  // False where the text ends inside a character, or was no UTF-8 before.
  bool finish() const { return valid_ && carried_ == 0; }

 private:
  bool valid_ = true;
  char carry_[4] = {};
  size_t carried_ = 0;
};
