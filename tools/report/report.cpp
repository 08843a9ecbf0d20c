/*
 * Hands messages to a sink without adding line feeds; keep adds one to each line it stores.
 */
#include "tools/report/report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

void Report::line(const char* format, ...) const {
  va_list values;
  va_start(values, format);
  // The measuring call uses up values, so the writing call needs its own copy.
  va_list again;
  va_copy(again, values);
  const int length = std::vsnprintf(nullptr, 0, format, values);
  va_end(values);
  std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  sink_(context_, text);
}

void Report::lines(std::string_view text) const {
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    sink_(context_, text.substr(start, end - start));
    // Steps over the line feed: "a\n\nb\n" gives "a", "" and "b", with no empty line after the
    // last.
    start = end + 1;
  }
}

Report silent_report() {
  return Report([](void*, std::string_view) {}, nullptr);
}

void KeptLines::keep(void* self, std::string_view line) {
  std::string& text = static_cast<KeptLines*>(self)->text_;
  text.append(line);
  text += '\n';
}
