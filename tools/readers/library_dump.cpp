#include "tools/report/quoted_name.h"
#include "tools/readers/library_dump.h"

#include <cstring>
#include <memory>
#include <string>

#include "base/prefault.h"
#include "tools/readers/library_reader.h"
#include "tools/readers/library_show.h"
#include "format/text_form.h"

Verdict dump_library(const char* quote_path, const char* index_path, std::FILE* out, const Report& report) {
  LibraryReader files;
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
  // The text goes out 64 KiB at a time, many entries a write; a damaged entry's line on
  // standard error waits for the entries before it. Each body is read to where its text
  // goes, and its form made there.
  constexpr size_t kOutBytes = 65536;
  const std::unique_ptr<char[]> text(new char[kOutBytes + kLongestForm * INT16_MAX + 3]);
  prefault_for_writing(text.get(), kOutBytes);
  size_t used = 0;
  const auto write_out = [&] {
    std::fwrite(text.get(), 1, used, out);
    used = 0;
  };
  for (int k = 0, entries = library.usable_entries(); k < entries; ++k) {
    char* const to = text.get() + used;
    std::string_view body;
    const LibraryEntry r = files.entry(k, {reinterpret_cast<uint8_t*>(to), INT16_MAX}, body);
    if (!r.sound()) {
      write_out();
      std::fflush(out);
      report.line("%s and left out", damaged_entry(quote_path, index_path, k + 1, r).c_str());
      damaged = true;
      continue;
    }
    used += make_text_form_in_place(to, body.size());
    std::memcpy(text.get() + used, "\n%\n", 3);
    used += 3;
    if (used >= kOutBytes) write_out();
  }
  write_out();
  return damaged ? Verdict::refused : Verdict::success;
}
