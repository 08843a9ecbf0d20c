#pragma once

#include <string>
#include <string_view>

// One character decoded from UTF-8: its code point and how many bytes it took. An
// invalid sequence (a stray continuation byte, an overlong form, a surrogate, a value
// past U+10FFFF, a sequence cut short) gives valid == false and a length of 1.
struct DecodedCharacter {
  char32_t code_point = 0;
  int length = 1;
  bool valid = false;
};

DecodedCharacter decode_utf8(std::string_view text, size_t at);
void append_utf8(std::string& out, char32_t code_point);
