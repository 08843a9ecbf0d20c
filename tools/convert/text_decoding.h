#pragma once

#include <iconv.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A text in a character set of its own turned into UTF-8 as it is read, piece by piece,
// by iconv(3): a character that a piece's end cuts is carried to the next, and a byte
// the set does not define is passed on as it is, for the build to refuse as no UTF-8,
// with its line and column. With no set named, the text is UTF-8 and passes unchanged.
//
// A set of one byte a character, each on its own (ISO-8859-1, CP1252, KOI8-R, CP437),
// is learnt from iconv once, byte by byte, when the first text is read in it, and read
// by that table: a run of bytes that are their own UTF-8 (ASCII, in most such sets) is
// copied whole. One decoding serves every text of a build, each begun with restart.
class TextDecoding {
 public:
  explicit TextDecoding(const std::string& charset);
  TextDecoding(const TextDecoding&) = delete;
  TextDecoding& operator=(const TextDecoding&) = delete;
  ~TextDecoding();

  // False for a character set that iconv does not know.
  bool usable() const { return charset_empty_ || conversion_ != reinterpret_cast<iconv_t>(-1); }
  bool names_a_set() const { return !charset_empty_; }

  // A new text: iconv's state back to its first, nothing carried.
  void restart();

  // The UTF-8 of piece, valid until the next call.
  std::string_view decode(std::string_view piece);
  // What a character cut by the text's end left, as it was.
  std::string_view finish();

 private:
  // Each byte's UTF-8, or the byte itself where the set does not define it: at most 4
  // bytes, as iconv gives one character.
  struct ByteForm {
    char bytes[4];
    uint8_t length;
  };
  bool learn_single_bytes();
  std::string_view decode_by_table(std::string_view piece);

  bool charset_empty_;
  iconv_t conversion_;
  bool table_wanted_;  // the set may be one of single bytes: learnt at the first decode
  bool single_bytes_ = false;
  std::array<ByteForm, 256> forms_{};
  std::array<bool, 256> own_{};  // the byte is its own UTF-8
  std::string carry_;
  std::string out_;
};
