#include "tools/library_check.h"

#include <set>
#include <string>
#include <string_view>

#include <dirent.h>

#include "library/library_format.h"
#include "screen/quote_layout.h"
#include "tools/band_width.h"
#include "library/record_lookup.h"
#include "tools/entry_reader.h"

namespace {

void warn_wide_lines(std::FILE* out, const char* quote_path, int entry, const RecordInspection& r) {
  std::string_view body = r.body;
  int line = 1;
  size_t start = 0;
  for (;;) {
    size_t end = body.find('\n', start);
    std::string_view text = body.substr(start, end == std::string_view::npos ? body.npos : end - start);
    LineReach reach = measure_line(text, line == 1);
    if (!reach.fits)
      std::fprintf(out, "%s: entry %d (quote %d): warning: line %d reaches column %d, past the band's %d\n",
                   quote_path, entry, r.header.number, line, reach.columns, kBandColumns);
    if (end == std::string_view::npos) break;
    start = end + 1;
    ++line;
  }
}

std::string folder_of(const char* path) {
  const std::string_view p(path);
  const size_t slash = p.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(p.substr(0, slash));
}

// The temporary files that a build writes beside its outputs (".v21-" and 6 characters)
// and removes before it ends: one still there was left by a build that was stopped.
void warn_leftovers(std::FILE* out, const std::string& folder, std::set<std::string>& seen) {
  if (!seen.insert(folder).second) return;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != 11 || name.substr(0, 5) != ".v21-") continue;
    std::fprintf(out,
                 "%s/%s: warning: left by a build that was stopped before it ended; if the library is "
                 "sound it is whole (as it was before that build, or after), if not, build it again\n",
                 folder.c_str(), entry->d_name);
  }
  closedir(dir);
}

}  // namespace

CheckVerdict check_library(const char* quote_path, const char* index_path, std::FILE* out, std::FILE* errors) {
  OpenLibrary files;
  if (!files.open(quote_path, index_path, errors)) return CheckVerdict::unreadable;
  QuoteIndex index(files.index(), index_path);
  QuoteSource source(files.quote());
  const int64_t index_size = index.file_size();
  const int64_t quote_size = source.file_size();
  int damages = 0;
  auto damage = [&](const char* path, const std::string& what) {
    std::fprintf(out, "%s: %s\n", path, what.c_str());
    ++damages;
  };

  if (const LibraryDamage d = index_size_damage(index_size); d != LibraryDamage::none)
    damage(index_path, std::string(describe(d)));
  if (index_size % kIndexEntryBytes != 0)
    std::fprintf(out, "%s: warning: %lld bytes after the last whole entry are ignored\n", index_path,
                 static_cast<long long>(index_size % kIndexEntryBytes));

  const int entries = usable_entries(index_size);
  std::set<int32_t> records;
  for (int k = 0; k < entries; ++k) {
    RecordInspection r = inspect_entry(index, source, static_cast<int16_t>(k), quote_size);
    const std::string where = "entry " + std::to_string(k) + " (offset " + std::to_string(r.offset) + "): ";
    if (r.index_seek_failed) {
      damage(index_path, "entry " + std::to_string(k) + ": cannot be positioned");
    } else if (r.quote_seek_failed) {
      damage(quote_path, where + "the offset cannot be positioned");
    } else if (r.damage != LibraryDamage::none) {
      damage(damage_is_in_index(r.damage) ? index_path : quote_path, where + std::string(describe(r.damage)));
    } else {
      records.insert(r.offset);
      if (r.header.length <= 0)
        std::fprintf(out, "%s: %swarning: the body is empty (length %d)\n", quote_path, where.c_str(),
                     r.header.length);
      warn_wide_lines(out, quote_path, k, r);
    }
  }
  std::set<std::string> folders;
  warn_leftovers(out, folder_of(index_path), folders);
  warn_leftovers(out, folder_of(quote_path), folders);
  std::fprintf(out, "%s, %s: %d entries, %zu distinct records, %lld bytes of quotes: %s\n", quote_path, index_path,
               entries, records.size(), static_cast<long long>(quote_size), damages == 0 ? "sound" : "damaged");
  return damages == 0 ? CheckVerdict::sound : CheckVerdict::damaged;
}
