#include "tools/convert/text_decoding.h"

#include <cerrno>
#include <cstring>

// A set named with iconv's suffixes (//TRANSLIT, //IGNORE) is left to iconv.
TextDecoding::TextDecoding(const std::string& charset)
    : charset_empty_(charset.empty()),
      conversion_(charset.empty() ? reinterpret_cast<iconv_t>(-1) : iconv_open("UTF-8", charset.c_str())),
      table_wanted_(conversion_ != reinterpret_cast<iconv_t>(-1) && charset.find("//") == std::string::npos) {}

void TextDecoding::restart() {
  carry_.clear();
  if (conversion_ != reinterpret_cast<iconv_t>(-1)) iconv(conversion_, nullptr, nullptr, nullptr, nullptr);
}

TextDecoding::~TextDecoding() {
  if (conversion_ != reinterpret_cast<iconv_t>(-1)) iconv_close(conversion_);
}

// Whether every byte converts alone, from the set's first state, to one character or
// none (a byte the set does not define), and leaves the state as it was: then the set
// has one byte a character and no state, and the table is what iconv would give. A
// byte that begins a longer character, shifts the state, or is held back to be joined
// with the next (as CP1255 holds a letter for its marks) says no.
bool TextDecoding::learn_single_bytes() {
  for (int b = 0; b < 256; ++b) {
    char in[1] = {static_cast<char>(b)};
    char* from = in;
    size_t in_left = 1;
    char out[16];
    char* to = out;
    size_t out_left = sizeof out;
    iconv(conversion_, nullptr, nullptr, nullptr, nullptr);
    ByteForm& form = forms_[static_cast<size_t>(b)];
    if (iconv(conversion_, &from, &in_left, &to, &out_left) == static_cast<size_t>(-1)) {
      if (errno != EILSEQ) return false;
      form.bytes[0] = in[0];
      form.length = 1;
      continue;
    }
    char* end = to;
    // Anything the state still holds comes out here: a set that holds nothing gives none.
    if (iconv(conversion_, nullptr, nullptr, &to, &out_left) == static_cast<size_t>(-1) || to != end) return false;
    const size_t length = static_cast<size_t>(end - out);
    if (length == 0 || length > sizeof form.bytes) return false;
    std::memcpy(form.bytes, out, length);
    form.length = static_cast<uint8_t>(length);
    own_[static_cast<size_t>(b)] = length == 1 && out[0] == in[0];
  }
  iconv(conversion_, nullptr, nullptr, nullptr, nullptr);
  return true;
}

std::string_view TextDecoding::decode_by_table(std::string_view piece) {
  out_.clear();
  out_.reserve(4 * piece.size());
  for (size_t at = 0; at < piece.size();) {
    size_t run = at;
    while (run < piece.size() && own_[static_cast<uint8_t>(piece[run])]) ++run;
    out_.append(piece.data() + at, run - at);
    for (at = run; at < piece.size() && !own_[static_cast<uint8_t>(piece[at])]; ++at) {
      const ByteForm& form = forms_[static_cast<uint8_t>(piece[at])];
      out_.append(form.bytes, form.length);
    }
  }
  return out_;
}

std::string_view TextDecoding::decode(std::string_view piece) {
  if (charset_empty_ || !usable()) return piece;
  if (table_wanted_) {
    single_bytes_ = learn_single_bytes();
    table_wanted_ = false;
  }
  if (single_bytes_) return decode_by_table(piece);
  carry_.append(piece);
  out_.clear();
  char* in = carry_.data();
  size_t in_left = carry_.size();
  while (in_left > 0) {
    const size_t used = out_.size();
    out_.resize(used + 4 * in_left + 16);
    char* to = out_.data() + used;
    size_t out_left = out_.size() - used;
    const size_t done = iconv(conversion_, &in, &in_left, &to, &out_left);
    out_.resize(out_.size() - out_left);
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (errno == EINVAL) break;  // cut by the piece's end: carried
    // A byte the set does not define goes on as it is.
    out_ += *in++;
    --in_left;
  }
  carry_.erase(0, carry_.size() - in_left);
  return out_;
}

// What the set's state still holds comes out first (CP1255 and TCVN hold the last
// letter for marks that may follow it), then a character the end cut, as it was.
std::string_view TextDecoding::finish() {
  out_.clear();
  if (!charset_empty_ && usable() && !single_bytes_) {
    char held[64];
    char* to = held;
    size_t out_left = sizeof held;
    iconv(conversion_, nullptr, nullptr, &to, &out_left);
    out_.append(held, static_cast<size_t>(to - held));
  }
  out_ += carry_;
  carry_.clear();
  return out_;
}
