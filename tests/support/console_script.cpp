/*
 * Turns script words into calls on a text console, one at a time and in order. Each word is tried
 * against the known prefixes in turn, and what follows the prefix becomes the argument. The first
 * word that fits nothing stops the run, and the calls made for earlier words stay done.
 */
#include "tests/support/console_script.h"

#include <cstdlib>

namespace {

bool starts_with(const std::string& word, const char* prefix, std::string& rest) {
  std::string p(prefix);
  // A word shorter than the prefix compares unequal, and rest is then left as it was.
  if (word.compare(0, p.size(), p) != 0) return false;
  rest = word.substr(p.size());
  return true;
}

int number(const std::string& text) { return std::atoi(text.c_str()); }

std::string hex_bytes(const std::string& hex) {
  std::string bytes;
  // Two digits make one byte: "1b5b" gives 0x1b, 0x5b. An odd last digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
  return bytes;
}

}  // namespace

bool play_console_script(TextConsole& console, const std::vector<std::string>& words,
                         std::string& error) {
  for (const std::string& word : words) {
    std::string rest;
    if (starts_with(word, "t=", rest)) {
      console.write_text(rest);
    } else if (starts_with(word, "x=", rest)) {
      console.write_text(hex_bytes(rest));
    } else if (starts_with(word, "b=", rest)) {
      console.put_byte(static_cast<uint8_t>(number(rest)));
    } else if (starts_with(word, "fg=", rest)) {
      console.set_text_colour(static_cast<uint8_t>(number(rest)));
    } else if (starts_with(word, "bg=", rest)) {
      console.set_background(static_cast<uint8_t>(number(rest)));
    } else if (starts_with(word, "mv=", rest)) {
      size_t comma = rest.find(',');
      console.move_to(number(rest.substr(0, comma)), number(rest.substr(comma + 1)));
    } else if (starts_with(word, "wrap=", rest)) {
      console.set_wrap_advance(number(rest));
    } else if (starts_with(word, "edge=", rest) && (rest == "wrap" || rest == "fold")) {
      // Other edge values fail the condition above and end up reported as unknown words.
      console.set_edge_mode(rest == "wrap" ? TextConsole::EdgeMode::wrap : TextConsole::EdgeMode::fold);
    } else if (word == "eol") {
      console.clear_to_line_end();
    } else if (word == "cls") {
      console.clear_screen();
    } else {
      error = word;
      return false;
    }
  }
  return true;
}
