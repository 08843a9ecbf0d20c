#include "tools/library_show.h"

#include <algorithm>

#include "tools/entry_reader.h"
#include "tools/text_conversion.h"

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_case(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = lower(c);
  return lowered;
}

}  // namespace

std::string body_text(std::string_view body) {
  std::string text;
  append_text_form(text, body);
  return text;
}

Verdict show_entry(const char* quote_path, const char* index_path, int n, std::FILE* out, std::FILE* errors) {
  OpenLibrary files;
  if (!files.open(quote_path, index_path, errors)) return Verdict::failed;
  const int entries = files.library().usable_entries();
  if (n < 1 || n > entries) {
    say(errors, "there is no entry %d: %s holds %d", n, index_path, entries);
    return Verdict::refused;
  }
  std::string body;
  const LibraryEntry r = files.entry(n - 1, body);
  if (!r.sound()) {
    say(errors, "entry %d (offset %d) is damaged", n, r.offset);
    return Verdict::refused;
  }
  // The body may hold byte 0, which stands for U+0000.
  const std::string text = body_text(body);
  std::fprintf(out, "entry %d, quote # %d\n", n, r.header.number);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
  return Verdict::success;
}

// Whether text holds wanted (already in lower case), ASCII letters in either case.
bool holds(std::string_view text, std::string_view wanted, std::string& lowered) {
  lowered.assign(text);
  for (char& c : lowered) c = lower(c);
  return lowered.find(wanted) != std::string::npos;
}

Verdict find_entries(const char* quote_path, const char* index_path, std::string_view needle,
                     std::FILE* out, std::FILE* errors) {
  OpenLibrary files;
  if (!files.open(quote_path, index_path, errors)) return Verdict::failed;
  bool found = false;
  const std::string wanted = lower_case(needle);
  // An ASCII needle is found in the body's own bytes: their text form differs only
  // where it is not ASCII, and no ASCII byte lies inside a character's UTF-8.
  const bool ascii = std::all_of(wanted.begin(), wanted.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  std::string body, text, lowered;
  for (int k = 0; k < files.library().usable_entries(); ++k) {
    const LibraryEntry r = files.entry(k, body);
    if (!r.sound()) continue;
    if (ascii && !holds(body, wanted, lowered)) continue;
    text.clear();
    append_text_form(text, body);
    if (!ascii && !holds(text, wanted, lowered)) continue;
    const std::string_view first_line = std::string_view(text).substr(0, text.find('\n'));
    std::fprintf(out, "%d: quote # %d: ", k + 1, r.header.number);
    std::fwrite(first_line.data(), 1, first_line.size(), out);
    std::fputc('\n', out);
    found = true;
  }
  return found ? Verdict::success : Verdict::refused;
}
