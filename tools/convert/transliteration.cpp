#include "tools/convert/transliteration.h"

#include <cstdint>

#include "base/utf8.h"

namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// The characters for which the code page holds a closer glyph than the tables give.
struct CloserForm {
  char32_t character;
  char form;
};
constexpr CloserForm kCloserForms[] = {
    {U'\u2022', '\xF9'},  // a bullet: the bullet operator, not "o"
};

// glibc knows code page 437 as IBM437; its tables apply as the thread's locale has them.
iconv_t open_conversion(const Utf8Locale& tables) {
  const Utf8Locale::InUse with_tables(tables);
  return iconv_open("IBM437//TRANSLIT", "UTF-8");
}

}  // namespace

Transliteration::Transliteration() : to_code_page_(open_conversion(tables_)) {}

Transliteration::~Transliteration() {
  if (to_code_page_ != kNoConversion) iconv_close(to_code_page_);
}

const std::string& Transliteration::closest_form(char32_t character) {
  if (const auto it = known_.find(character); it != known_.end()) return it->second;
  std::string& form = known_[character];
  for (const CloserForm& c : kCloserForms) {
    if (c.character == character) {
      form.assign(1, c.form);
      return form;
    }
  }
  if (to_code_page_ == kNoConversion) return form;
  const Utf8Locale::InUse with_tables(tables_);
  char utf8[4];
  const size_t length = encode_utf8(character, utf8);
  char* in = utf8;
  size_t in_left = length;
  char out[32];
  char* to = out;
  size_t out_left = sizeof out;
  const size_t done = iconv(to_code_page_, &in, &in_left, &to, &out_left);
  iconv(to_code_page_, nullptr, nullptr, nullptr, nullptr);
  form.assign(out, static_cast<size_t>(to - out));
  // iconv(3) puts "?" where it knows no form; a form must show, not act.
  bool shows = done != static_cast<size_t>(-1) && in_left == 0 && !form.empty() && form != "?";
  for (const char c : form) shows = shows && static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) != 0x7F;
  if (!shows) form.clear();
  return form;
}
