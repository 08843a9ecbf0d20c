#include "tools/files/replacement_journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/owned_fd.h"
#include "base/read_up_to.h"
#include "tools/report/quoted_name.h"
#include "tools/files/shared_folder_links.h"
#include "base/write_all.h"
#include "tools/files/file_paths.h"

namespace {

// The journal's text: NUL-ended fields, a header, the fields of each file, and an end
// mark that tells a whole journal from one cut short. Version 1, which recorded no
// old files and gave the temporaries random names, cannot be told from a stranger's.
constexpr std::string_view kHeader = "veltis21-lib journal 2";
constexpr std::string_view kEnd = "end";
constexpr size_t kFieldsPerFile = 7;  // existed, new device and inode, old device and inode, target, temporary
// Counted from 0 within a file's fields, with the temporary next. After the header, the quote
// file's target is field 6 of the journal and the index's is field 13.
constexpr size_t kTargetField = 5;
// The reader asks for one byte more, so that a file over the limit can be told from one that just
// fills it.
constexpr size_t kLargestJournal = 65536;

// ---- names

// The temporary's name comes from the pair's two real paths and the file's part in it,
// so that what a stopped build of this pair left can be told from anything else:
// FNV-1a over them, written in 6 of mkstemp's letters.
std::string temporary_name(char part, const std::string& quote, const std::string& index) {
  // The result must stay the same from one run to the next. If the hash, the letters or the order
  // of the parts changed, temporaries left by an earlier build would count as strangers and a
  // journal naming them as foreign.
  uint64_t hash = 0xcbf29ce484222325u;
  auto add = [&hash](std::string_view bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    hash *= 0x100000001b3u;  // a NUL after each part, so that parts cannot run into each other
  };
  add(std::string_view(&part, 1));
  add(quote);
  add(index);
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name(kTemporaryPrefix);
  for (int k = 0; k < 6; ++k) {
    // The lowest base-62 digit comes first: a hash of 125 would give B (1), then C (2), then AAAA.
    // With the prefix that makes the 11 characters has_temporary_name expects.
    name += kLetters[hash % 62];
    hash /= 62;
  }
  return name;
}

// ---- what stands at a name, not following a link

struct Found {
  bool exists = false;
  bool regular = false;
  FileIdentity identity;
  uid_t owner = 0;
  nlink_t links = 0;
};

// A lookup that fails for whatever reason gives exists = false, the same as an empty name.
Found found_at(int folder_fd, const std::string& name) {
  struct stat info {};
  Found f;
  if (fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return f;
  f.exists = true;
  f.regular = S_ISREG(info.st_mode);
  f.identity = {info.st_dev, info.st_ino};
  f.owner = info.st_uid;
  f.links = info.st_nlink;
  return f;
}

// A rename keeps a file's device and inode, so the same identity is found at the other name after
// an exchange. That is what lets the journal, written beforehand, tell how far the build got.
bool holds(const Found& f, const FileIdentity& identity) { return f.exists && f.regular && f.identity == identity; }

// ---- the journal's text

void add_field(std::string& text, std::string_view field) {
  text += field;
  // A path cannot hold a NUL, so it needs no escaping, even with a line feed in it.
  text += '\0';
}

// The number must fill the field: for "12x" from_chars gives 12 but stops before the x, which is
// refused. An empty field or a number too large for the type comes back as an error.
template <typename Number>
bool parse_number(std::string_view field, Number& value) {
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() && end == field.data() + field.size();
}

// Sixteen fields: the header, seven for each file, the end mark. parse_journal reads them by
// position, so a change of order here must be made there and in the field constants too.
std::string journal_text(const Journal& journal) {
  std::string text;
  add_field(text, kHeader);
  for (const ReplacedFile& f : journal.files) {
    add_field(text, f.existed ? "1" : "0");
    add_field(text, std::to_string(f.fresh.device));
    add_field(text, std::to_string(f.fresh.inode));
    add_field(text, std::to_string(f.old.device));
    add_field(text, std::to_string(f.old.inode));
    add_field(text, f.file);
    add_field(text, f.temporary);
  }
  add_field(text, kEnd);
  return text;
}

// The outcome starts as not_a_journal, so that each early return on a malformed field refuses the
// text.
struct ParsedJournal {
  enum class Outcome { whole, cut_short, not_a_journal } outcome = Outcome::not_a_journal;
  Journal journal;
  // The paths it names, as far as it goes: a journal cut short names at least these.
  std::vector<std::string> named;
};

ParsedJournal parse_journal(std::string_view text) {
  ParsedJournal parsed;
  std::vector<std::string_view> fields;
  // Bytes after the last NUL are no field, so a path cut off halfway is not held against the
  // expected one as if it were whole.
  for (size_t start = 0, end; (end = text.find('\0', start)) != std::string_view::npos; start = end + 1)
    fields.emplace_back(text.data() + start, end - start);
  if (fields.empty() || fields[0] != kHeader) {
    // A journal cut short inside its header is still one.
    const std::string_view header = kHeader;
    // The header's own NUL is not there yet, so the text is at most as long as the header. An
    // empty file passes too: a build stopped between creating the journal and writing it leaves
    // one.
    const bool prefix = text.size() < header.size() + 1 && header.substr(0, text.size()) == text;
    parsed.outcome = prefix ? ParsedJournal::Outcome::cut_short : ParsedJournal::Outcome::not_a_journal;
    return parsed;
  }
  // Fields 6, 7, 13 and 14, in rising order, so a short journal fills named from the front without
  // gaps and read_journal can compare by position.
  for (size_t k = 0; k < 2; ++k) {
    for (size_t field : {kTargetField, kTargetField + 1}) {
      const size_t at = 1 + k * kFieldsPerFile + field;
      if (at < fields.size()) parsed.named.emplace_back(fields[at]);
    }
  }
  constexpr size_t kWhole = 2 + 2 * kFieldsPerFile;
  if (fields.size() != kWhole || fields.back() != kEnd) {
    // Sixteen fields with another last one, or more than sixteen, cannot come from cutting a
    // journal short.
    parsed.outcome = fields.size() < kWhole ? ParsedJournal::Outcome::cut_short : ParsedJournal::Outcome::not_a_journal;
    return parsed;
  }
  for (size_t k = 0; k < 2; ++k) {
    const std::string_view* f = fields.data() + 1 + k * kFieldsPerFile;
    ReplacedFile& r = parsed.journal.files[k];
    if (f[0] != "0" && f[0] != "1") return parsed;
    r.existed = f[0] == "1";
    if (!parse_number(f[1], r.fresh.device) || !parse_number(f[2], r.fresh.inode) ||
        !parse_number(f[3], r.old.device) || !parse_number(f[4], r.old.inode))
      return parsed;
    r.file = f[kTargetField];
    r.temporary = f[kTargetField + 1];
  }
  parsed.outcome = ParsedJournal::Outcome::whole;
  return parsed;
}

// ---- what the journal says of each file

enum class FileState { old, fresh, changed };

// Told by the target alone, so that a temporary that has gone (removed by a recovery
// that was itself stopped, or by a cleaner) changes nothing.
FileState state_of(const PairFile& p, const ReplacedFile& r) {
  const Found target = found_at(p.folder_fd, p.name);
  if (holds(target, r.fresh)) return FileState::fresh;
  // With no old file recorded, an empty name is the old state, and a file there that is not the
  // new one came from elsewhere. r.old means nothing in this case.
  if (!r.existed) return target.exists ? FileState::changed : FileState::old;
  return holds(target, r.old) ? FileState::old : FileState::changed;
}

// The states are kept beside the findings because undo_half must know which file is the new one,
// and PairState::mixed does not say.
struct Reading {
  PairFindings findings;
  FileState states[2] = {FileState::old, FileState::old};
};

// The journal in the index's folder, judged: the user's own regular file, recording this
// pair with its own temporaries; or foreign, with what it is.
void read_journal(const LibraryPair& pair, Reading& reading) {
  PairFindings& f = reading.findings;
  const PairFile& index = pair.index();
  const std::string name(kJournalName);
  f.journal_path = path_in(index.folder, name);
  auto foreign = [&f](const std::string& what) {
    f.journal = PairFindings::JournalKind::foreign;
    f.foreign_reason = what;
  };
  const Found at = found_at(index.folder_fd, name);
  if (!at.exists) return;
  if (!at.regular) return foreign("not a regular file, so no journal of a build");
  if (at.owner != geteuid()) return foreign("it belongs to " + user_name(at.owner) + ", not to you");
  if (at.links != 1) return foreign("it has other hard links, so no journal of a build");
  // The name may lead elsewhere since found_at looked. O_NOFOLLOW refuses a link, O_NONBLOCK keeps
  // the open from waiting on a pipe, and O_NOCTTY keeps a terminal from becoming the controlling
  // one.
  OwnedFd fd(openat(index.folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (!fd.valid() || fstat(fd.get(), &info) != 0) return foreign(std::string("it cannot be read: ") + std::strerror(errno));
  // The owner and the link count were checked through the name; they hold for the open file only
  // if it is the same one.
  if (!S_ISREG(info.st_mode) || FileIdentity{info.st_dev, info.st_ino} != at.identity)
    return foreign("it was changed while it was read");
  std::string text(kLargestJournal + 1, '\0');
  const ssize_t n = read_up_to(fd.get(), text.data(), text.size());
  if (n < 0) return foreign(std::string("it cannot be read: ") + std::strerror(errno));
  if (static_cast<size_t>(n) > kLargestJournal) return foreign("it is too large to be a journal of a build");
  text.resize(static_cast<size_t>(n));
  const ParsedJournal parsed = parse_journal(text);
  if (parsed.outcome == ParsedJournal::Outcome::not_a_journal) return foreign("it is not a journal of this toolkit's");
  // In the order in which parse_journal fills named.
  const std::string expected[4] = {pair.quote().real, temporary_path(pair.quote()), index.real,
                                   temporary_path(index)};
  for (size_t k = 0; k < parsed.named.size(); ++k) {
    if (parsed.named[k] == expected[k]) continue;
    // Only a whole journal is sure to name both targets, which the recover command needs; a
    // cut-short one is reported by the first name that differs.
    const bool other_pair = parsed.outcome == ParsedJournal::Outcome::whole &&
                            (parsed.journal.files[0].file != expected[0] || parsed.journal.files[1].file != expected[2]);
    if (other_pair)
      return foreign("it records a build of another pair, " + quoted_name(parsed.journal.files[0].file) + " and " +
                     quoted_name(parsed.journal.files[1].file) + ", which " +
                     recover_command(parsed.journal.files[0].file, parsed.journal.files[1].file) + " mends");
    return foreign("it names " + quoted_name(parsed.named[k]) + ", which is no file of this pair's build");
  }
  // Tested after the names, so that a cut-short journal naming another pair's file stays foreign
  // and is kept. One cut before its first path has nothing to compare and comes here as well.
  if (parsed.outcome == ParsedJournal::Outcome::cut_short) {
    f.journal = PairFindings::JournalKind::cut_short;
    return;
  }
  f.journal = PairFindings::JournalKind::whole;
  f.record = parsed.journal;
  size_t replaced = 0;
  for (size_t k = 0; k < 2; ++k) {
    reading.states[k] = state_of(pair.files[k], f.record.files[k]);
    // One changed file settles the matter. When it is the first, the second is not looked at and
    // its state keeps its starting value.
    if (reading.states[k] == FileState::changed) {
      f.state = PairState::changed_since;
      return;
    }
    replaced += reading.states[k] == FileState::fresh ? 1 : 0;
  }
  // With the quote file new and the index old, replaced is 1 and the pair is mixed.
  f.state = replaced == 0 ? PairState::as_before : replaced == 2 ? PairState::as_after : PairState::mixed;
}

// The journal's name begins with the same prefix but has 12 characters, so the length keeps it
// out.
bool has_temporary_name(std::string_view name) {
  return name.size() == kTemporaryNameLength && name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix;
}

// The files with a temporary's name in the file's folder. Only the pair's own temporaries
// can be looked for in a folder that cannot be listed, or whose listing fails on the way
// (which is named in unlisted).
std::vector<std::string> temporaries_in(const PairFile& p, const LibraryPair& pair, std::vector<std::string>& unlisted) {
  std::vector<std::string> names;
  const auto own_only = [&] {
    names.clear();
    for (const PairFile& f : pair.files)
      if (f.folder_fd == p.folder_fd && found_at(p.folder_fd, f.temporary).exists) names.push_back(f.temporary);
    return names;
  };
  if (!p.folder_readable) return own_only();
  OwnedFd fd(openat(p.folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* dir = fd.valid() ? fdopendir(fd.get()) : nullptr;
  if (dir == nullptr) return names;
  fd.release();  // the listing owns it now
  // readdir(3) ends the listing with NULL both at the end and on an error, which only
  // errno tells apart.
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    if (has_temporary_name(entry->d_name)) names.emplace_back(entry->d_name);
  }
  const int listing = errno;
  closedir(dir);
  if (listing != 0) {
    unlisted.push_back(quoted_name(p.folder) + ": the folder cannot be listed whole (" + std::strerror(listing) +
                       "): what other stopped builds left there is not looked for");
    return own_only();
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The temporaries found beside the pair: its own that no journal accounts for, which a
// build stopped before its journal left; and the rest, which are kept.
void sort_temporaries(const LibraryPair& pair, PairFindings& f) {
  const bool one_folder = pair.quote().folder_fd == pair.index().folder_fd;
  for (size_t k = 0; k < 2; ++k) {
    const PairFile& p = pair.files[k];
    if (k == 1 && one_folder) break;
    for (const std::string& name : temporaries_in(p, pair, f.unlisted)) {
      // A folder is one by its descriptor, which the locks share between two paths to it.
      const PairFile* own = name == pair.quote().temporary && p.folder_fd == pair.quote().folder_fd ? &pair.quote()
                            : name == pair.index().temporary && p.folder_fd == pair.index().folder_fd ? &pair.index()
                                                                                                       : nullptr;
      const std::string path = path_in(p.folder, name);
      if (own == nullptr) {
        f.strangers.push_back(path);
        continue;
      }
      if (f.journal == PairFindings::JournalKind::whole) continue;  // the journal's to mend
      const Found at = found_at(p.folder_fd, name);
      if (at.regular && at.owner == geteuid() && at.links == 1)
        f.leftovers.push_back(path);
      else
        f.strangers.push_back(path);
    }
  }
}

// ---- mending

void sync_folder_of(const PairFile& p, const Report& notes) {
  if (!p.folder_readable || fsync(p.folder_fd) != 0) {
    const int error = p.folder_readable ? errno : EACCES;
    notes.line("warning: %s: the folder cannot be synced to the disk (%s): a power loss soon could undo what was "
               "done in it",
               quoted_name(p.folder).c_str(), std::strerror(error));
  }
}

// The pair as it ends up: both old, both new, or still half replaced with nothing moved.
enum class Undoing { back, forward, failed };

// The file that was replaced goes back where its old file is still there; else the pair
// goes forward where the other new file is.
Undoing undo_half(const LibraryPair& pair, const Reading& reading, const Report& report) {
  const size_t fresh = reading.states[0] == FileState::fresh ? 0 : 1, other = 1 - fresh;
  const ReplacedFile& r = reading.findings.record.files[fresh];
  const PairFile& p = pair.files[fresh];
  if (!r.existed ? move_out(p) : holds(found_at(p.folder_fd, p.temporary), r.old) && move_in(p, true))
    return Undoing::back;
  const ReplacedFile& q = reading.findings.record.files[other];
  const PairFile& o = pair.files[other];
  if (holds(found_at(o.folder_fd, o.temporary), q.fresh) && move_in(o, q.existed)) return Undoing::forward;
  report.line("%s; it cannot be mended: the old %s and the new %s are both gone",
              what_happened(pair, reading.findings).c_str(), quoted_name(p.real).c_str(), quoted_name(o.real).c_str());
  return Undoing::failed;
}

}  // namespace

void sync_pair_folders(const LibraryPair& pair, const Report& notes) {
  sync_folder_of(pair.quote(), notes);
  if (pair.index().folder_fd != pair.quote().folder_fd) sync_folder_of(pair.index(), notes);
}

std::string temporary_path(const PairFile& file) { return path_in(file.folder, file.temporary); }

std::string recover_command(const std::string& quote_path, const std::string& index_path) {
  return "'veltis21-lib recover " + quoted_name(quote_path) + " " + quoted_name(index_path) + "'";
}

namespace {

// A file system that takes no flags to rename (FUSE's, such as bindfs) refuses
// RENAME_NOREPLACE with EINVAL: a hard link then gives the file its new name, refusing a
// name that is taken as the flag would, and the old name goes.
bool rename_without_replacing(int folder, const std::string& from, const std::string& to) {
  if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL || linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return false;
  unlinkat(folder, from.c_str(), 0);
  return true;
}

}  // namespace

bool move_in(const PairFile& p, bool exchange) {
  if (!exchange) return rename_without_replacing(p.folder_fd, p.temporary, p.name);
  return renameat2(p.folder_fd, p.temporary.c_str(), p.folder_fd, p.name.c_str(), RENAME_EXCHANGE) == 0;
}

bool move_out(const PairFile& p) { return rename_without_replacing(p.folder_fd, p.name, p.temporary); }

std::string resolve_pair(const std::string& quote_path, const std::string& index_path, LibraryPair& pair) {
  for (size_t k = 0; k < 2; ++k) {
    PairFile& f = pair.files[k];
    f.path = k == 0 ? quote_path : index_path;
    if (const std::optional<UntrustedLink> link = untrusted_link_on(f.path)) {
      return untrusted_link_refusal(f.path, *link);
    }
    const std::optional<std::string> real = real_path_of(f.path);
    if (!real) {
      const int reason = errno;
      // Most often a folder not made yet: it is named, not the file.
      struct stat folder {};
      if (reason == ENOENT && stat(folder_of(f.path).c_str(), &folder) != 0 && errno == ENOENT)
        return quoted_name(f.path) + ": cannot be written: the folder " + quoted_name(folder_of(f.path)) +
               " does not exist";
      return quoted_name(f.path) + ": cannot be used: " + std::strerror(reason);
    }
    f.real = *real;
    f.folder = folder_of(f.real);
    f.name = name_of(f.real);
  }
  pair.files[0].temporary = temporary_name('q', pair.files[0].real, pair.files[1].real);
  pair.files[1].temporary = temporary_name('i', pair.files[0].real, pair.files[1].real);
  return {};
}

namespace {

// The journal written and synced unnamed in its folder, then given its name: so it is
// never seen cut short, whenever the build stops. -1 where the file system makes no
// unnamed files.
int unnamed_journal(const PairFile& folder, const std::string& text, bool& ok) {
  OwnedFd fd(openat(folder.folder_fd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600));
  if (!fd.valid()) return -1;
  ok = write_all(fd.get(), text.data(), text.size()) && fsync(fd.get()) == 0;
  return fd.release();
}

}  // namespace

std::string write_journal(const LibraryPair& pair, const Journal& journal, const Report& notes) {
  const std::string path = path_in(pair.index().folder, std::string(kJournalName));
  const std::string name(kJournalName);
  const std::string text = journal_text(journal);
  bool written = false;
  OwnedFd unnamed(unnamed_journal(pair.index(), text, written));
  if (unnamed.valid()) {
    const std::string link = "/proc/self/fd/" + std::to_string(unnamed.get());
    const bool named = written && linkat(AT_FDCWD, link.c_str(), pair.index().folder_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!named) {
      return !written       ? quoted_name(path) + ": cannot be written: " + std::strerror(errno)
             : errno == EEXIST ? quoted_name(path) + ": another build is replacing a library in this folder"
                               : quoted_name(path) + ": cannot be created: " + std::strerror(errno);
    }
  } else {
    // Written in place: a build stopped while it writes leaves the journal cut short,
    // which recover then leaves for a person to judge.
    OwnedFd fd(openat(pair.index().folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
      return errno == EEXIST ? quoted_name(path) + ": another build is replacing a library in this folder"
                             : quoted_name(path) + ": cannot be created: " + std::strerror(errno);
    }
    bool ok = write_all(fd.get(), text.data(), text.size()) && fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (!ok) {
      const std::string why = quoted_name(path) + ": cannot be written: " + std::strerror(errno);
      unlinkat(pair.index().folder_fd, name.c_str(), 0);
      return why;
    }
  }
  // The journal must be on the disk before any exchange is.
  sync_folder_of(pair.index(), notes);
  return {};
}

void remove_journal(const LibraryPair& pair, const Report& notes) {
  unlinkat(pair.index().folder_fd, std::string(kJournalName).c_str(), 0);
  sync_folder_of(pair.index(), notes);
}

// Changes nothing in the folders. The journal is read first because sort_temporaries treats the
// pair's own temporaries differently when a whole one accounts for them.
PairFindings look_at_pair(const LibraryPair& pair) {
  Reading reading;
  read_journal(pair, reading);
  sort_temporaries(pair, reading.findings);
  return reading.findings;
}

std::string what_happened(const LibraryPair& pair, const PairFindings& found) {
  const std::string start = quoted_name(pair.quote().real) + ", " + quoted_name(pair.index().real) +
                            ": a build was stopped ";
  switch (found.state) {
    case PairState::as_before: return start + "before it replaced either file";
    case PairState::as_after: return start + "after it replaced both files";
    case PairState::changed_since: return start + "and a file has been changed since";
    case PairState::mixed: break;
  }
  // The findings do not say which file is new, so the quote file is looked at afresh; in a mixed
  // pair the index is then the opposite.
  const bool quote_new = holds(found_at(pair.quote().folder_fd, pair.quote().name), found.record.files[0].fresh);
  return start + "after it replaced " + quoted_name(pair.files[quote_new ? 0 : 1].real) + " and before it replaced " +
         quoted_name(pair.files[quote_new ? 1 : 0].real);
}

Mending mend_pair(const LibraryPair& pair, const Report& report) {
  Reading reading;
  read_journal(pair, reading);
  PairFindings& f = reading.findings;
  if (f.journal == PairFindings::JournalKind::foreign) {
    report.line("%s: not acted on: %s; if no build of yours is running there, remove it, or build elsewhere",
                quoted_name(f.journal_path).c_str(), f.foreign_reason.c_str());
    return Mending::not_ours;
  }
  sort_temporaries(pair, f);
  for (const std::string& why : f.unlisted) report.line("warning: %s", why.c_str());
  for (const std::string& path : f.strangers)
    report.line("warning: %s: kept: it is no file that a build of this pair left", quoted_name(path).c_str());
  if (f.journal == PairFindings::JournalKind::cut_short) {
    // It was written whole before the first exchange: cut short since, it cannot say
    // whether a temporary holds the only copy of a replaced file.
    std::string beside;
    for (const std::string& path : f.leftovers) beside += (beside.empty() ? "" : " and ") + quoted_name(path);
    report.line("%s: cut short, so it does not say what the build that wrote it had done; nothing done%s; once the "
                "pair is sorted out, remove the journal",
                quoted_name(f.journal_path).c_str(),
                beside.empty() ? "" : (": " + beside + " may hold the only copy of a file it replaced").c_str());
    return Mending::cannot_mend;
  }
  if (f.journal == PairFindings::JournalKind::whole) {
    const std::string happened = what_happened(pair, f);
    if (f.state == PairState::changed_since) {
      report.line("%s; nothing done: %s names the temporary files that hold the rest, for a person to sort out",
                  happened.c_str(), quoted_name(f.journal_path).c_str());
      return Mending::cannot_mend;
    }
    const Undoing undone = f.state == PairState::mixed ? undo_half(pair, reading, report) : Undoing::back;
    if (undone == Undoing::failed) return Mending::cannot_mend;
    // Whatever stands at a temporary now is the new file or the old one that the pair
    // does not keep.
    for (size_t k = 0; k < 2; ++k) {
      const PairFile& p = pair.files[k];
      const ReplacedFile& r = f.record.files[k];
      const Found aside = found_at(p.folder_fd, p.temporary);
      if (holds(aside, r.fresh) || (r.existed && holds(aside, r.old))) unlinkat(p.folder_fd, p.temporary.c_str(), 0);
    }
    sync_pair_folders(pair, report);
    remove_journal(pair, report);
    const bool kept_new = f.state == PairState::as_after || undone == Undoing::forward;
    report.line("%s%s", happened.c_str(),
                f.state == PairState::mixed && !kept_new ? "; the pair it replaced is back"
                : f.state == PairState::mixed            ? "; its old file is gone, so the new pair is made whole"
                : kept_new                               ? "; the new pair is kept, and the old files it left are removed"
                                                         : "; the pair is as it was, and the files the build left are removed");
  }
  for (const std::string& path : f.leftovers) {
    const PairFile& p = path == temporary_path(pair.quote()) ? pair.quote() : pair.index();
    if (unlinkat(p.folder_fd, p.temporary.c_str(), 0) == 0)
      report.line("%s: left by a build of this pair that was stopped before it replaced anything; removed",
                  quoted_name(path).c_str());
  }
  if (!f.leftovers.empty()) sync_pair_folders(pair, report);
  return Mending::done;
}
