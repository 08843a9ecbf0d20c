#pragma once

#include <iconv.h>

#include <string>
#include <unordered_map>

#include "tools/convert/utf8_locale.h"

// The closest form in code page 437 of a character that the code page lacks ("--" for
// an em dash, "EUR" for the euro sign, "a" for an a with a tilde), by the C library's
// transliteration, with the C.UTF-8 locale's tables, which drop a combining mark the
// code page cannot show, whatever the user's locale; and a bullet as the code page's
// own bullet operator, which is closer than the "o" of those tables. Empty when there is
// none, or when the form holds a byte that would act on the screen.
class Transliteration {
 public:
  Transliteration();
  Transliteration(const Transliteration&) = delete;
  Transliteration& operator=(const Transliteration&) = delete;
  ~Transliteration();

  const std::string& closest_form(char32_t character);

 private:
  Utf8Locale tables_;  // declared first: the conversion is opened with its tables
  iconv_t to_code_page_;
  std::unordered_map<char32_t, std::string> known_;
};
