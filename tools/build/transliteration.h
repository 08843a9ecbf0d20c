#pragma once

#include <iconv.h>

#include <string>
#include <unordered_map>

// The closest form in code page 437 of a character that the code page lacks ("--" for
// an em dash, "EUR" for the euro sign), by the C library's transliteration. Empty when
// there is none, or when the form holds a byte that would act on the screen.
class Transliteration {
 public:
  Transliteration();
  Transliteration(const Transliteration&) = delete;
  Transliteration& operator=(const Transliteration&) = delete;
  ~Transliteration();

  const std::string& closest_form(char32_t character);

 private:
  iconv_t to_code_page_;
  std::unordered_map<char32_t, std::string> known_;
};
