#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

// A text in a character set of its own turned into UTF-8 as it is read, piece by piece,
// by iconv(3): a character that a piece's end cuts is carried to the next, and a byte
// the set does not define is passed on as it is, for the build to refuse as no UTF-8,
// with its line and column. With no set named, the text is UTF-8 and passes unchanged.
class TextDecoding {
 public:
  explicit TextDecoding(const std::string& charset);
  TextDecoding(const TextDecoding&) = delete;
  TextDecoding& operator=(const TextDecoding&) = delete;
  ~TextDecoding();

  // False for a character set that iconv does not know.
  bool usable() const { return charset_empty_ || conversion_ != reinterpret_cast<iconv_t>(-1); }

  // The UTF-8 of piece, valid until the next call.
  std::string_view decode(std::string_view piece);
  // What a character cut by the text's end left, as it was.
  std::string_view finish();

 private:
  bool charset_empty_;
  iconv_t conversion_;
  std::string carry_;
  std::string out_;
};
