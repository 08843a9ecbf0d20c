#include "tools/files/quoted_name.h"
#include "tools/readers/library_dump.h"

#include <string>

#include "tools/readers/open_library.h"
#include "tools/readers/library_show.h"
#include "format/text_form.h"

Verdict dump_library(const char* quote_path, const char* index_path, std::FILE* out, const Report& report) {
  OpenLibrary files;
  if (const std::string failure = files.open(quote_path, index_path); !failure.empty()) {
    report.line("%s", failure.c_str());
    return Verdict::failed;
  }
  QuoteLibrary& library = files.library();
  // An index with no whole entry, or too many, is damage here as it is to check; of
  // too many, the first 16,384 are still dumped.
  const LibraryDamage size_damage = library.size_damage();
  if (size_damage != LibraryDamage::none) {
    report.line("%s: %.*s", quoted_name(index_path).c_str(), static_cast<int>(describe(size_damage).size()),
                describe(size_damage).data());
    if (size_damage != LibraryDamage::index_too_large) return Verdict::refused;
  }
  bool damaged = size_damage != LibraryDamage::none;
  std::string_view body;
  // The text goes out 64 KiB at a time, many entries a write; a damaged entry's line on
  // standard error waits for the entries before it.
  constexpr size_t kOutBytes = 65536;
  std::string text;
  text.reserve(kOutBytes + 4 * INT16_MAX);
  const auto write_out = [&] {
    std::fwrite(text.data(), 1, text.size(), out);
    text.clear();
  };
  for (int k = 0; k < library.usable_entries(); ++k) {
    const LibraryEntry r = files.entry(k, body);
    if (!r.sound()) {
      write_out();
      std::fflush(out);
      report.line("%s and left out", damaged_entry(quote_path, index_path, k + 1, r).c_str());
      damaged = true;
      continue;
    }
    append_text_form(text, body);
    text += "\n%\n";
    if (text.size() >= kOutBytes) write_out();
  }
  write_out();
  return damaged ? Verdict::refused : Verdict::success;
}
