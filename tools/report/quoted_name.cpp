/*
 * Makes names fit to show on a terminal. A first pass over the decoded characters looks for one
 * that needs escaping; if there is none, the name comes back unchanged, even when it is empty or
 * holds a quote. Otherwise a second pass builds adjoining quoted pieces.
 */
#include "tools/report/quoted_name.h"

#include <pwd.h>

#include "base/utf8.h"

namespace {

bool shown_as_is(const DecodedCharacter& c) {
  return c.valid && c.code_point >= 0x20 && c.code_point != 0x7F && !(c.code_point >= 0x80 && c.code_point < 0xA0);
}

// Always three digits, from the top two bits, then three and three: 0x1B gives \033.
void add_octal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string quoted_name(std::string_view name) {
  bool plain = true;
  for (size_t at = 0; at < name.size() && plain;) {
    const DecodedCharacter c = decode_utf8(name, at);
    plain = shown_as_is(c);
    at += static_cast<size_t>(c.length);
  }
  if (plain) return std::string(name);
  std::string out;
  bool in_escapes = false;  // inside $'...'; else inside '...'
  bool open = false;
  for (size_t at = 0; at < name.size();) {
    const DecodedCharacter c = decode_utf8(name, at);
    const bool escaped = !shown_as_is(c);
    // A piece starts at the first character and wherever the kind changes, so neighbours of one
    // kind share their quotes.
    if (!open || escaped != in_escapes) {
      if (open) out += '\'';
      out += escaped ? "$'" : "'";
      in_escapes = escaped;
      open = true;
    }
    for (int k = 0; k < c.length; ++k) {
      const char byte = name[at + static_cast<size_t>(k)];
      if (escaped) {
        add_octal(out, static_cast<unsigned char>(byte));
      } else if (byte == '\'') {
        // Nothing can be escaped inside '...', so this closes it, adds \' and opens it again.
        out += "'\\''";
      } else {
        out += byte;
      }
    }
    at += static_cast<size_t>(c.length);
  }
  out += '\'';
  return out;
}

std::string user_name(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry != nullptr ? "user " + quoted_name(entry->pw_name) + " (uid " + std::to_string(uid) + ")"
                          : "uid " + std::to_string(uid);
}
