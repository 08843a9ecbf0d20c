/*
 * Checks a quote file and its index against each other and prints the findings on out. It locks
 * the pair's folders, opens the files, judges the size of the index, reads each usable entry, and
 * then looks for what stopped builds left behind. Damage is counted and decides both the summary
 * line and the verdict; warnings are printed but change neither.
 */
#include "tools/library_check.h"

#include <set>
#include <string>
#include <string_view>

#include <algorithm>
#include <optional>
#include <vector>

#include "library/library_format.h"
#include "screen/quote_layout.h"
#include "tools/band_width.h"
#include "tools/entry_reader.h"
#include "tools/file_paths.h"
#include "tools/folder_lock.h"
#include "tools/replacement_journal.h"

namespace {

void warn_wide_lines(std::FILE* out, const char* quote_path, int entry, const LibraryEntry& r, std::string_view body) {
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

std::string recover_command(const char* quote_path, const char* index_path) {
  return std::string("'veltis21-lib recover ") + quote_path + " " + index_path + "'";
}

// The folders that the pair's files really live in, the index's first.
std::vector<std::string> pair_folders(const std::optional<std::string>& quote, const std::optional<std::string>& index) {
  std::vector<std::string> folders;
  if (index) folders.push_back(folder_of(*index));
  // A folder shared by both files is listed once, or its journal and temporaries would be reported
  // twice. The list is empty when neither path could be resolved.
  if (quote && (folders.empty() || folder_of(*quote) != folders[0])) folders.push_back(folder_of(*quote));
  return folders;
}

// What builds that were stopped left in the folders of the pair: a journal of one that
// was replacing this pair tells whether the pair is mixed, which is damage; the rest
// are warnings.
int report_stopped_builds(std::FILE* out, const char* quote_path, const char* index_path) {
  // Journals name files by their real paths, so the paths as given, perhaps through symbolic
  // links, could not be compared with them.
  const std::optional<std::string> quote = real_path_of(quote_path), index = real_path_of(index_path);
  if (!quote || !index) return 0;
  const std::vector<std::string> folders = pair_folders(quote, index);
  const std::string mend = recover_command(quote_path, index_path);
  int damages = 0;
  std::set<std::string> named;  // the temporaries a journal accounts for
  for (const std::string& folder : folders) {
    const std::string path = journal_path(folder);
    Journal journal;
    const JournalRead read = read_journal(path, journal);
    // A build writes its journal before it swaps the first file, so an incomplete one means that
    // both files are untouched. The temporaries of that build are not in named and are listed by
    // the second loop.
    if (read == JournalRead::incomplete)
      std::fprintf(out, "%s: warning: left by a build that was stopped before it replaced anything; %s removes it\n",
                   path.c_str(), mend.c_str());
    if (read != JournalRead::whole) continue;
    // Done for a journal of another pair too, so that the second loop does not call its
    // temporaries leftovers that this pair's recover command removes.
    for (const ReplacedFile& f : journal.files) named.insert(f.temporary);
    const PairState state = pair_state(journal);
    const std::string happened = what_happened(journal, state);
    // Both files must differ for the journal to belong to another pair. One that shares even a
    // single file with this pair is judged as this pair's own.
    if (journal.files[0].file != *quote && journal.files[1].file != *index) {
      std::fprintf(out, "%s: warning: %s; 'veltis21-lib recover %s %s' mends that pair\n", path.c_str(),
                   happened.c_str(), journal.files[0].file.c_str(), journal.files[1].file.c_str());
    } else if (state == PairState::mixed) {
      std::fprintf(out, "%s: mixed: %s; %s puts back the pair it replaced\n", path.c_str(), happened.c_str(),
                   mend.c_str());
      // One file is new and the other old, so the index may point into a quote file it was not
      // made for, even if its entries happen to read as sound.
      ++damages;
    } else if (state == PairState::changed_since) {
      std::fprintf(out, "%s: %s; which files belong together cannot be told: the journal names them\n",
                   path.c_str(), happened.c_str());
      ++damages;
    } else {
      // Either both files were swapped or neither was. The pair matches and only the cleaning up
      // is missing, so this is no damage.
      std::fprintf(out, "%s: warning: %s; the pair is %s, and %s removes the files the build left\n", path.c_str(),
                   happened.c_str(), state == PairState::as_after ? "the new one" : "as it was", mend.c_str());
    }
  }
  // Runs after all the journals are read, because the journal in the index's folder also names the
  // temporary in the quote file's folder.
  for (const std::string& folder : folders) {
    for (const std::string& name : temporaries_in(folder)) {
      const std::string path = folder + "/" + name;
      if (named.count(path) != 0) continue;
      std::fprintf(out, "%s: warning: left by a build that was stopped before it replaced anything; %s removes it\n",
                   path.c_str(), mend.c_str());
    }
  }
  return damages;
}

}  // namespace

Verdict check_library(const char* quote_path, const char* index_path, std::FILE* out, std::FILE* errors) {
  // A build into the pair's folders that is running now is waited for.
  std::string warnings;
  // Shared locks let several checks run together while a build, which locks exclusive, is kept
  // out. The object must stay a named local: the locks have to last until the entries and journals
  // are read.
  FolderLocks locks(pair_folders(real_path_of(quote_path), real_path_of(index_path)), FolderLocks::Mode::shared,
                    warnings);
  std::fputs(warnings.c_str(), out);
  OpenLibrary files;
  if (!files.open(quote_path, index_path, errors)) return Verdict::failed;
  QuoteLibrary& library = files.library();
  const int64_t index_size = library.index_file().size;
  const int64_t quote_size = library.quote_file().size;
  int damages = 0;
  auto damage = [&](const char* path, const std::string& what) {
    std::fprintf(out, "%s: %s\n", path, what.c_str());
    ++damages;
  };

  // Not a reason to stop: the entries that can still be used are checked below.
  if (const LibraryDamage d = library.size_damage(); d != LibraryDamage::none)
    damage(index_path, std::string(describe(d)));
  if (index_size % kIndexEntryBytes != 0)
    std::fprintf(out, "%s: warning: %lld bytes after the last whole entry are ignored\n", index_path,
                 static_cast<long long>(index_size % kIndexEntryBytes));

  const int entries = library.usable_entries();
  std::vector<int32_t> records;
  std::string_view body;
  for (int k = 0; k < entries; ++k) {
    const LibraryEntry r = files.entry(k, body);
    // Entries are counted from 1, as show counts them; the quote number is given where
    // the header could be read.
    const bool numbered = r.outcome == LibraryEntry::Outcome::sound || r.damage == LibraryDamage::body_past_end ||
                          r.damage == LibraryDamage::body_ended_early;
    auto where = [&] {
      return "entry " + std::to_string(k + 1) + " (" + (numbered ? "quote " + std::to_string(r.header.number) + ", " : "") +
             "offset " + std::to_string(r.offset) + "): ";
    };
    switch (r.outcome) {
      case LibraryEntry::Outcome::index_seek_failed:
        // Does not use where(), which would print an offset that was never read from the index.
        damage(index_path, "entry " + std::to_string(k + 1) + ": cannot be positioned");
        break;
      case LibraryEntry::Outcome::quote_seek_failed:
        damage(quote_path, where() + "the offset cannot be positioned");
        break;
      case LibraryEntry::Outcome::damaged:
        damage(damage_is_in_index(r.damage) ? index_path : quote_path, where() + std::string(describe(r.damage)));
        break;
      case LibraryEntry::Outcome::sound:
        records.push_back(r.offset);
        // An empty body can still be read, so the entry stays sound and gets only a warning.
        if (r.header.length <= 0)
          std::fprintf(out, "%s: %swarning: the body is empty (length %d)\n", quote_path, where().c_str(),
                       r.header.length);
        warn_wide_lines(out, quote_path, k + 1, r, body);
        break;
    }
  }
  // Counted with the rest, so a pair whose entries are all sound is still called damaged when a
  // stopped build left it mixed.
  damages += report_stopped_builds(out, quote_path, index_path);
  std::sort(records.begin(), records.end());
  // Several entries may point to one record: sound entries with offsets 0, 120 and 0 count as two
  // distinct records.
  records.erase(std::unique(records.begin(), records.end()), records.end());
  std::fprintf(out, "%s, %s: %d entries, %zu distinct records, %lld bytes of quotes: %s\n", quote_path, index_path,
               entries, records.size(), static_cast<long long>(quote_size), damages == 0 ? "sound" : "damaged");
  return damages == 0 ? Verdict::success : Verdict::refused;
}
