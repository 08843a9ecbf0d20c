/*
 * Records on disk how far the replacement of a pair of files has come, and mends the pair when a
 * build stopped midway. write_journal stores each new file's device and inode; pair_state later
 * looks for those identities under the final and the temporary names, and recover_journal puts the
 * old files back or keeps the new ones accordingly. recover_stopped_builds does this for the
 * journals of the given folders before it sweeps up stray temporaries. The order of renames, syncs
 * and removals matters throughout, since a stop can fall between any two of them.
 */
#include "tools/replacement_journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/write_all.h"
#include "tools/file_paths.h"

namespace {

// The journal's text: NUL-ended fields, a header, five fields for each file, and an end
// mark that tells a whole journal from one cut short.
constexpr std::string_view kHeader = "veltis21-lib journal 1";
constexpr std::string_view kEnd = "end";
// Existed, device, inode, file and temporary, in that order; write_journal and read_journal both
// depend on it.
constexpr size_t kFieldsPerFile = 5;

// A path cannot contain byte 0, so names with spaces or line breaks need no escaping.
void add_field(std::string& text, std::string_view field) {
  text += field;
  text += '\0';
}

template <typename Number>
bool parse_number(std::string_view field, Number& value) {
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must be the number: an empty field, "12x" and a value too large for Number all
  // fail.
  return error == std::errc() && end == field.data() + field.size();
}

bool read_small_file(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[4096];
  ssize_t n;
  // An interrupted read is tried again. The loop ends with n at 0 at the end of the file and below
  // 0 on an error, which the return value tells apart.
  while ((n = read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) bytes.append(chunk, static_cast<size_t>(n));
  close(fd);
  return n == 0;
}

// Whether path names this very file, not following a link.
bool is_file(const std::string& path, dev_t device, ino_t inode) {
  // A rename keeps a file's device and inode, so these show which file a name holds now, whatever
  // its contents. A missing path counts as no match.
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode;
}


std::string pair_name(const Journal& journal) {
  return journal.files[0].file + ", " + journal.files[1].file;
}

}  // namespace

std::string what_happened(const Journal& journal, PairState state) {
  const std::string start = pair_name(journal) + ": a build was stopped ";
  switch (state) {
    case PairState::as_before: return start + "before it replaced either file";
    case PairState::as_after: return start + "after it replaced both files";
    case PairState::changed_since: return start + "and a file has been changed since";
    case PairState::mixed: break;
  }
  // One file of the two is new here, so if it is not the quote file it is the index, and the names
  // change places in the sentence.
  const bool quote_new = is_file(journal.files[0].file, journal.files[0].device, journal.files[0].inode);
  return start + "after it replaced " + journal.files[quote_new ? 0 : 1].file + " and before it replaced " +
         journal.files[quote_new ? 1 : 0].file;
}

namespace {

// Puts the old file back where the new one stands (or, where there was none, takes the
// new one away): afterwards the temporary holds the new file.
bool put_back(const ReplacedFile& f, std::string& report) {
  // A file that was never exchanged, or is already back, needs nothing; this lets recover_journal
  // call put_back on both files without asking which was replaced.
  if (!is_file(f.file, f.device, f.inode)) return true;
  // The exchange swaps both names in one step, so the file's name is at no moment without a file.
  // With no old file there is nothing to swap, and a plain rename empties the name.
  const int status = f.existed ? renameat2(AT_FDCWD, f.temporary.c_str(), AT_FDCWD, f.file.c_str(), RENAME_EXCHANGE)
                               : rename(f.file.c_str(), f.temporary.c_str());
  if (status == 0) return true;
  report += "cannot put back " + f.file + ": " + std::strerror(errno) + "\n";
  return false;
}

bool recover_journal(const std::string& path, const Journal& journal, std::string& report) {
  const PairState state = pair_state(journal);
  // Worded before anything moves, since for a mixed pair what_happened looks at the disk again.
  const std::string happened = what_happened(journal, state);
  // The journal and the temporaries stay, as one of them may be the last copy of an old file.
  if (state == PairState::changed_since) {
    report += happened + "; nothing done: " + path +
              " names the temporary files that hold the rest, for a person to sort out\n";
    return false;
  }
  if (state != PairState::as_after) {
    for (const ReplacedFile& f : journal.files)
      if (!put_back(f, report)) return false;
  }
  // The temporaries now hold the unwanted side: the old files if the new pair is kept, otherwise
  // the new ones.
  for (const ReplacedFile& f : journal.files) unlink(f.temporary.c_str());
  sync_folder(folder_of(journal.files[0].file), report);
  if (folder_of(journal.files[1].file) != folder_of(journal.files[0].file))
    sync_folder(folder_of(journal.files[1].file), report);
  // The journal goes last, after the folders are synced. Were it removed earlier, a power cut
  // could leave a mixed pair with nothing on disk to tell of it.
  unlink(path.c_str());
  sync_folder(folder_of(path), report);
  report += happened +
            (state == PairState::as_after ? "; the new pair is kept, and the old files it left are removed\n"
             : state == PairState::mixed  ? "; the pair it replaced is back\n"
                                          : "; the pair is as it was, and the files the build left are removed\n");
  return true;
}

}  // namespace

std::string journal_path(const std::string& folder) { return folder + "/" + std::string(kJournalName); }

bool write_journal(const std::string& path, const Journal& journal, std::string& error, std::string& notes) {
  std::string text;
  add_field(text, kHeader);
  for (const ReplacedFile& f : journal.files) {
    add_field(text, f.existed ? "1" : "0");
    add_field(text, std::to_string(f.device));
    add_field(text, std::to_string(f.inode));
    add_field(text, f.file);
    add_field(text, f.temporary);
  }
  add_field(text, kEnd);
  // O_EXCL makes creating the file the test for another build: an existing journal fails with
  // EEXIST and is left untouched.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno == EEXIST ? path + ": another build is replacing a library in this folder, or one was stopped there"
                            : "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = write_all(fd, text.data(), text.size()) && fsync(fd) == 0;
  if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
  // A failing close counts as a failed write, but does not replace an earlier error's message.
  if (close(fd) != 0 && ok) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    // A partial journal left here would make the next build fail with EEXIST.
    unlink(path.c_str());
    return false;
  }
  // The journal must be on the disk before any exchange is.
  sync_folder(folder_of(path), notes);
  return true;
}

JournalRead read_journal(const std::string& path, Journal& journal) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return JournalRead::absent;
  std::string text;
  if (!S_ISREG(info.st_mode) || !read_small_file(path, text)) return JournalRead::incomplete;
  std::vector<std::string_view> fields;
  // Only fields ended by byte 0 are taken; a last piece without one is dropped, so a journal cut
  // inside its end mark has too few fields.
  for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    fields.emplace_back(text.data() + start, end - start);
  if (fields.size() != 2 + 2 * kFieldsPerFile || fields.front() != kHeader || fields.back() != kEnd)
    return JournalRead::incomplete;
  journal.files.assign(2, {});
  for (size_t k = 0; k < 2; ++k) {
    // File 0 has fields 1 to 5 and file 1 fields 6 to 10, between the header at 0 and the end mark
    // at 11.
    const std::string_view* f = fields.data() + 1 + k * kFieldsPerFile;
    ReplacedFile& r = journal.files[k];
    r.existed = f[0] == "1";
    r.file = f[3];
    r.temporary = f[4];
    // journal may be partly filled on this return, so its contents count only when the result is
    // whole.
    if (!parse_number(f[1], r.device) || !parse_number(f[2], r.inode)) return JournalRead::incomplete;
  }
  return JournalRead::whole;
}

PairState pair_state(const Journal& journal) {
  size_t replaced = 0;
  for (const ReplacedFile& f : journal.files) {
    if (is_file(f.file, f.device, f.inode)) {
      ++replaced;
    } else if (!is_file(f.temporary, f.device, f.inode)) {
      // The new file is under neither name, so the build's own steps cannot explain what is there.
      return PairState::changed_since;
    }
  }
  return replaced == 0 ? PairState::as_before : replaced == journal.files.size() ? PairState::as_after
                                                                                 : PairState::mixed;
}

std::vector<std::string> temporaries_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    // The pattern's size less its final NUL is 11. The journal shares the prefix but its name has
    // 12 characters, so the length keeps it out of the list.
    if (name.size() == sizeof kTemporaryPattern - 1 && name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix)
      names.emplace_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> folders_to_recover(const std::vector<std::string>& folders) {
  std::vector<std::string> all = folders;
  for (const std::string& folder : folders) {
    Journal journal;
    // An incomplete journal was never followed by an exchange, so it adds no folders.
    if (read_journal(journal_path(folder), journal) != JournalRead::whole) continue;
    for (const ReplacedFile& f : journal.files) all.push_back(folder_of(f.file));
  }
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

bool recover_stopped_builds(const std::vector<std::string>& folders, std::string& report) {
  for (const std::string& folder : folders) {
    const std::string path = journal_path(folder);
    Journal journal;
    switch (read_journal(path, journal)) {
      case JournalRead::absent: break;
      case JournalRead::incomplete:
        // Nothing was exchanged under this journal, so it can go; its temporaries fall to the
        // sweep below.
        unlink(path.c_str());
        sync_folder(folder, report);
        break;
      case JournalRead::whole:
        for (const ReplacedFile& f : journal.files) {
          // Both files' folders are checked before either file is touched, so a pair is not half
          // mended when one folder lies outside the caller's list.
          if (std::find(folders.begin(), folders.end(), folder_of(f.file)) != folders.end()) continue;
          report += path + ": names " + f.file + ", in a folder that is not locked; try again\n";
          return false;
        }
        // Stopping here also skips the sweep, which would otherwise delete temporaries that an
        // unmended pair still needs.
        if (!recover_journal(path, journal, report)) return false;
        break;
    }
  }
  // With the journals dealt with, no temporary left here belongs to a pair awaiting repair. A
  // running build's temporaries look the same, hence the need for the caller's lock.
  for (const std::string& folder : folders) {
    const std::vector<std::string> names = temporaries_in(folder);
    for (const std::string& name : names) {
      if (unlink((folder + "/" + name).c_str()) == 0)
        report += folder + "/" + name + ": left by a build that was stopped before it replaced anything; removed\n";
    }
    if (!names.empty()) sync_folder(folder, report);
  }
  return true;
}
