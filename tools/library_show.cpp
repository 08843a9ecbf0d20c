#include "tools/library_show.h"

#include <algorithm>
#include <cctype>

#include "tools/entry_reader.h"
#include "tools/text_conversion.h"

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool holds_ignoring_case(std::string_view text, std::string_view needle) {
  return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                     [](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

}  // namespace

std::string body_text(std::string_view body) {
  std::string text;
  for (char b : body) {
    if (b == '\n') {
      text += '\n';
    } else {
      append_text_form(text, static_cast<uint8_t>(b));
    }
  }
  return text;
}

ShowVerdict show_entry(const char* quote_path, const char* index_path, int n, std::FILE* out, std::FILE* errors) {
  OpenLibrary files;
  if (!files.open(quote_path, index_path, errors)) return ShowVerdict::unreadable;
  QuoteIndex index(files.index(), index_path);
  QuoteSource source(files.quote());
  const int entries = usable_entries(index.file_size());
  if (n < 1 || n > entries) {
    std::fprintf(errors, "veltis21-lib: there is no entry %d: %s holds %d\n", n, index_path, entries);
    return ShowVerdict::not_found;
  }
  RecordInspection r = inspect_entry(index, source, static_cast<int16_t>(n - 1), source.file_size());
  if (r.index_seek_failed || r.quote_seek_failed || r.damage != LibraryDamage::none) {
    std::fprintf(errors, "veltis21-lib: entry %d (offset %d) is damaged\n", n, r.offset);
    return ShowVerdict::damaged;
  }
  // The body may hold byte 0, which stands for U+0000.
  const std::string text = body_text(r.body);
  std::fprintf(out, "entry %d, quote # %d\n", n, r.header.number);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
  return ShowVerdict::shown;
}

ShowVerdict find_entries(const char* quote_path, const char* index_path, std::string_view needle,
                         std::FILE* out, std::FILE* errors) {
  OpenLibrary files;
  if (!files.open(quote_path, index_path, errors)) return ShowVerdict::unreadable;
  QuoteIndex index(files.index(), index_path);
  QuoteSource source(files.quote());
  const int64_t quote_size = source.file_size();
  const int entries = usable_entries(index.file_size());
  bool found = false;
  for (int k = 0; k < entries; ++k) {
    RecordInspection r = inspect_entry(index, source, static_cast<int16_t>(k), quote_size);
    if (r.index_seek_failed || r.quote_seek_failed || r.damage != LibraryDamage::none) continue;
    const std::string text = body_text(r.body);
    if (!holds_ignoring_case(text, needle)) continue;
    const std::string_view first_line = std::string_view(text).substr(0, text.find('\n'));
    std::fprintf(out, "%d: quote # %d: ", k + 1, r.header.number);
    std::fwrite(first_line.data(), 1, first_line.size(), out);
    std::fputc('\n', out);
    found = true;
  }
  return found ? ShowVerdict::shown : ShowVerdict::not_found;
}
