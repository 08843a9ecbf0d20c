#include "tools/convert/text_decoding.h"

#include <cerrno>

TextDecoding::TextDecoding(const std::string& charset)
    : charset_empty_(charset.empty()),
      conversion_(charset.empty() ? reinterpret_cast<iconv_t>(-1) : iconv_open("UTF-8", charset.c_str())) {}

TextDecoding::~TextDecoding() {
  if (conversion_ != reinterpret_cast<iconv_t>(-1)) iconv_close(conversion_);
}

std::string_view TextDecoding::decode(std::string_view piece) {
  if (charset_empty_ || !usable()) return piece;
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

std::string_view TextDecoding::finish() {
  out_ = carry_;
  carry_.clear();
  return out_;
}
