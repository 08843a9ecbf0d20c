/*
 * Checks a quote file against its index and reports what it finds: damage goes to out and decides
 * the verdict, warnings go to report and leave it alone. check_library first locks the pair's
 * folders, then opens both files, and holds the locks until it returns, so the stopped builds and
 * the entries are looked at under one lock. Each usable index entry is then read in turn: a
 * damaged one is counted, a sound one gives its offset to the count of records and its body to the
 * two line checks. A summary line closes the report.
 */
#include "tools/readers/library_check.h"

#include <cinttypes>
#include <string>
#include <string_view>

#include <algorithm>
#include <optional>
#include <vector>

#include "format/library_format.h"
#include "format/library_names.h"
#include "layout/band.h"
#include "layout/row_setter.h"
#include "tools/readers/library_reader.h"
#include "tools/report/quoted_name.h"
#include "tools/files/folder_lock.h"
#include "tools/files/replacement_journal.h"
#include "tools/report/verdict.h"

namespace {

// The entries' warnings: the first few said, the rest counted, as damage is, so that a
// library whose every entry has one still gets a short report.
struct EntryWarnings {
  const Report& report;
  int count = 0;

  template <typename... Args>
  void say(const char* format, Args... args) {
    // The count rises before the comparison and goes on rising past the limit, so exactly
    // kDamageListed warnings are printed and say_the_rest can tell how many were not. It must
    // therefore be called once, after the last say.
    if (++count <= kDamageListed) report.line(format, args...);
  }
  void say_the_rest() const {
    if (count > kDamageListed) report.line("... and %d more warnings about entries", count - kDamageListed);
  }
};

// Every line that does not fit gets its own warning, so one body can use up several of the places
// kDamageListed allows.
void warn_wide_lines(EntryWarnings& warnings, const char* quote_path, int entry, const LibraryEntry& r,
                     std::string_view body) {
  int line = 1;
  size_t start = 0;
  for (;;) {
    size_t end = body.find('\n', start);
    // For "ab\ncd" the first round takes 0 to 2, "ab"; the second starts at 3, finds no line feed
    // and takes the rest, "cd". A body that ends in a line feed has an empty last line, as substr
    // accepts a start equal to the size.
    std::string_view text = body.substr(start, end == std::string_view::npos ? body.npos : end - start);
    LineReach reach = measure_line(text, line == 1);
    if (!reach.fits)
      warnings.say("%s: entry %d (quote %d): warning: line %d reaches column %d, past the band's %d",
                   quoted_name(quote_path).c_str(), entry, r.header.number, line, reach.columns, kBandColumns);
    if (end == std::string_view::npos) break;
    start = end + 1;
    ++line;
  }
}

// A body that build never writes, from another tool, whose dump would build into
// something else: a line that holds only "%" separates quotations there, and CRs that
// end a line are part of its end.
void warn_what_does_not_build_back(EntryWarnings& warnings, const char* quote_path, int entry, const LibraryEntry& r,
                                   std::string_view body) {
  int line = 1;
  for (size_t start = 0;; ++line) {
    // Without a further line feed find gives npos, the largest size_t, and min turns it into the
    // body's end, which also ends the loop below.
    const size_t end = std::min(body.find('\n', start), body.size());
    const std::string_view text = body.substr(start, end - start);
    // The whole line is compared: "%%" or " %" passes, while "%" with a CR after it falls to the
    // second reason.
    const char* why = text == "%" ? "holds only %, which separates quotations in the text"
                      : text.ends_with('\r') ? "ends in a CR, which the text's line end takes"
                                             : nullptr;
    if (why != nullptr) {
      warnings.say("%s: entry %d (quote %d): warning: line %d %s, so its dump does not build back the same",
                   quoted_name(quote_path).c_str(), entry, r.header.number, line, why);
      // One such line is enough to spoil the entry's way back, so an entry gets at most one
      // warning here.
      return;
    }
    if (end == body.size()) return;
    start = end + 1;
  }
}

// What builds that were stopped left beside the pair: its own journal tells whether the
// pair is mixed, which is damage; the rest are warnings.
int report_stopped_builds(std::FILE* out, const Report& report, const LibraryPair& pair, const char* quote_path,
                          const char* index_path) {
  const PairFindings found = look_at_pair(pair);
  const std::string mend = recover_command(quote_path, index_path);
  const std::string journal = quoted_name(found.journal_path);
  // Only a whole journal can say what happened; for the other kinds the text stays empty and is
  // not used below.
  const std::string happened = found.journal == PairFindings::JournalKind::whole ? what_happened(pair, found) : "";
  int damages = 0;
  switch (found.journal) {
    case PairFindings::JournalKind::none: break;
    case PairFindings::JournalKind::foreign:
      report.line("%s: warning: not this pair's journal (%s); build and recover refuse to work beside it",
                   journal.c_str(), found.foreign_reason.c_str());
      break;
    case PairFindings::JournalKind::cut_short:
      report.line("%s: warning: cut short, so what the build that wrote it had done cannot be told; build and "
                  "recover leave it and the files beside the pair for you to sort out",
                  journal.c_str());
      break;
    case PairFindings::JournalKind::whole:
      // Only a mixed pair and one changed since count as damage and go to out. In the remaining
      // states the files belong together, so a warning is enough. The function thus returns 0 or
      // 1.
      if (found.state == PairState::mixed) {
        std::fprintf(out, "%s: mixed: %s; %s puts back the pair it replaced\n", journal.c_str(), happened.c_str(),
                     mend.c_str());
        ++damages;
      } else if (found.state == PairState::changed_since) {
        std::fprintf(out, "%s: %s; which files belong together cannot be told: the journal names them\n",
                     journal.c_str(), happened.c_str());
        ++damages;
      } else {
        report.line("%s: warning: %s; the pair is %s, and %s removes the files the build left",
                     journal.c_str(), happened.c_str(), found.state == PairState::as_after ? "the new one" : "as it was",
                     mend.c_str());
      }
      break;
  }
  // After a cut short journal the leftovers may be needed, so their warning does not offer the
  // command that removes them.
  const bool cut_short = found.journal == PairFindings::JournalKind::cut_short;
  for (const std::string& path : found.leftovers)
    report.line(cut_short ? "%s: warning: left by a build of this pair; it may hold the only copy of a file the build "
                            "replaced"
                          : "%s: warning: left by a build that was stopped before it replaced anything; %s removes it",
                quoted_name(path).c_str(), mend.c_str());
  for (const std::string& why : found.unlisted) report.line("warning: %s", why.c_str());
  for (const std::string& path : found.strangers)
    report.line("%s: warning: no file of a build of this pair; build and recover keep it",
                 quoted_name(path).c_str());
  return damages;
}

}  // namespace

Verdict check_library(const char* quote_path, const char* index_path, std::FILE* out, const Report& report) {
  // A build into the pair's folders that is running now is waited for.
  LibraryPair pair;
  // An error here is not reported and does not end the check: it goes on without locks and without
  // looking for stopped builds, and opening the files below decides whether there is anything to
  // read.
  const std::string error = resolve_pair(quote_path, index_path, pair);
  const bool resolved = error.empty();
  std::optional<FolderLocks> locks;
  if (resolved) {
    locks.emplace(std::vector<std::string>{pair.quote().folder, pair.index().folder}, FolderLocks::Mode::shared,
                  report, report);
    if (!locks->failure().empty()) {
      report.line("%s", locks->failure().c_str());
      return Verdict::failed;
    }
    attach_locked_folders(pair, *locks);
  }
  LibraryReader files;
  if (const std::string failure = files.open(quote_path, index_path); !failure.empty()) {
    report.line("%s", failure.c_str());
    return Verdict::failed;
  }
  QuoteLibrary& library = files.library();
  const int64_t index_size = library.index_file().size;
  const int64_t quote_size = library.quote_file().size;
  // A build stopped between its two exchanges explains the damage that follows: said first.
  const int stopped = resolved ? report_stopped_builds(out, report, pair, quote_path, index_path) : 0;
  // Kept apart from stopped until the end, so that the count of unlisted damage and the hint about
  // swapped files rest only on what is found in the two files.
  int damages = 0;
  // The first damaged entries are named, and the rest counted, as find does.
  auto damage = [&](const char* path, const std::string& what) {
    if (++damages <= kDamageListed) std::fprintf(out, "%s: %s\n", quoted_name(path).c_str(), what.c_str());
  };

  if (const LibraryDamage d = library.size_damage(); d != LibraryDamage::none)
    damage(index_path, std::string(describe(d)));
  // Stray bytes at the end are no damage: the verdict can still be success.
  if (index_size % kIndexEntryBytes != 0)
    report.line("%s: warning: %" PRId64 " bytes after the last whole entry are ignored",
                quoted_name(index_path).c_str(), index_size % kIndexEntryBytes);

  const int entries = library.usable_entries();
  EntryWarnings entry_warnings{report};
  std::vector<int32_t> records;
  std::string_view body;
  for (int k = 0; k < entries; ++k) {
    // Fills body anew each round; it is read only in the sound case, before the next entry
    // replaces it.
    const LibraryEntry r = files.entry(k, body);
    // Entries are numbered from 1 in the report, so k = 0 is entry 1. The text is built only in
    // the cases that call it.
    auto where = [&] { return entry_place(k + 1, r) + ": "; };
    switch (r.outcome) {
      case LibraryEntry::Outcome::index_seek_failed:
        damage(index_path, "entry " + std::to_string(k + 1) + ": cannot be positioned");
        break;
      case LibraryEntry::Outcome::quote_seek_failed:
        damage(quote_path, where() + "the offset cannot be positioned");
        break;
      case LibraryEntry::Outcome::damaged:
        damage(damage_is_in_index(r.damage) ? index_path : quote_path, where() + std::string(describe(r.damage)));
        break;
      case LibraryEntry::Outcome::sound:
        // An entry with an empty body is sound too, so its offset counts and it only draws a
        // warning.
        records.push_back(r.offset);
        if (r.header.length <= 0)
          entry_warnings.say("%s: %swarning: the body is empty (length %d)", quoted_name(quote_path).c_str(),
                       where().c_str(), r.header.length);
        warn_wide_lines(entry_warnings, quote_path, k + 1, r, body);
        warn_what_does_not_build_back(entry_warnings, quote_path, k + 1, r, body);
        break;
    }
  }
  entry_warnings.say_the_rest();
  if (damages > kDamageListed) std::fprintf(out, "... and %d more damaged entries\n", damages - kDamageListed);
  // Asked only once damage is found, so a sound pair with unusual names gets no hint.
  if (damages > 0 && (library_names_look_swapped(quote_path, index_path) || begins_as_quote_file(index_path)))
    report.line("%s, %s: the two look swapped: the quote file is named first, then its index",
                quoted_name(quote_path).c_str(), quoted_name(index_path).c_str());
  damages += stopped;
  // unique drops only equal neighbours, so the offsets are sorted first: 40, 0, 40 becomes 0, 40,
  // 40 and then 0, 40, two distinct records for three entries.
  std::sort(records.begin(), records.end());
  records.erase(std::unique(records.begin(), records.end()), records.end());
  // The entries include damaged ones, the records only sound ones, so the second number can be
  // lower without any offset being shared.
  std::fprintf(out, "%s, %s: %d entries, %zu distinct records, %lld bytes of quotes: %s\n", quoted_name(quote_path).c_str(), quoted_name(index_path).c_str(),
               entries, records.size(), static_cast<long long>(quote_size), damages == 0 ? "sound" : "damaged");
  // Refused means the files were read and damage was found; failed, returned above, means the
  // locks or the files could not be had.
  return damages == 0 ? Verdict::success : Verdict::refused;
}
