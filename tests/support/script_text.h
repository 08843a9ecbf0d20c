#pragma once

#include <string>

// A script's text as it stands for bytes: {C*N} is N of the glyph C; with escapes, \t,
// \b, \r and \a are their control bytes and \\ a backslash.
inline std::string script_text(const std::string& text, bool escapes = false) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    if (text[at] == '{' && at + 2 < text.size() && text[at + 2] == '*') {
      const size_t close = text.find('}', at);
      out.append(static_cast<size_t>(std::stoi(text.substr(at + 3, close - at - 3))), text[at + 1]);
      at = close + 1;
    } else if (escapes && text[at] == '\\' && at + 1 < text.size()) {
      const char named = text[at + 1];
      out += named == 't' ? '\t' : named == 'b' ? '\b' : named == 'r' ? '\r' : named == 'a' ? '\a' : named;
      at += 2;
    } else {
      out += text[at++];
    }
  }
  return out;
}
