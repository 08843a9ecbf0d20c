#pragma once

#include <string>
#include <vector>

// The words a reader sees in a body or a picture's rows: runs of anything but blanks
// and line feeds, a bell being no cell and a backspace inside a word overstriking the
// cell before it.
inline std::vector<std::string> shown_words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (c == '\a') continue;
    if (c == '\b') {
      if (!word.empty()) word.pop_back();
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}
