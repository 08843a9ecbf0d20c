#include "tools/files/library_writer.h"

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ending_signals.h"
#include "format/index_entry.h"
#include "format/library_format.h"
#include "format/quote_header.h"
#include "base/write_all.h"
#include "base/owned_fd.h"
#include "tools/report/quoted_name.h"
#include "tools/files/file_paths.h"
#include "tools/files/folder_lock.h"
#include "tools/files/replacement_journal.h"

namespace {

// One file of the pair as this build replaces it.
struct Target {
  const PairFile* file = nullptr;
  bool existed = false;
  struct stat old {};     // the file replaced, looked at through its folder's descriptor
  FileIdentity fresh;     // the new file
  bool created = false;   // the temporary exists
  bool swapped = false;   // the temporary and the file have changed places

  std::string shown() const { return quoted_name(file->path); }
};

// The paths were resolved before the wait for the lock; resolved again, they must lead
// to the same files in the folders that are locked, or something moved them meanwhile.
bool still_resolves(const LibraryPair& pair, std::string& error) {
  for (const PairFile& f : pair.files) {
    const std::optional<std::string> again = real_path_of(f.path);
    struct stat folder {}, locked {};
    if (!again || *again != f.real || stat(f.folder.c_str(), &folder) != 0 || fstat(f.folder_fd, &locked) != 0 ||
        folder.st_dev != locked.st_dev || folder.st_ino != locked.st_ino) {
      error = quoted_name(f.path) + " changed while the build waited for the lock on its folder; nothing written";
      return false;
    }
  }
  return true;
}

// An existing output must be a regular file. The real path is free of links, so a link
// that stands there leads nowhere.
bool look_at_target(Target& t, std::string& error) {
  if (fstatat(t.file->folder_fd, t.file->name.c_str(), &t.old, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    error = t.shown() + ": cannot be used: " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(t.old.st_mode)) {
    const char* what = S_ISLNK(t.old.st_mode)   ? "a symbolic link that leads nowhere"
                       : S_ISDIR(t.old.st_mode) ? "a directory"
                                                : "a device, a FIFO or a socket";
    error = t.shown() + " exists and is not a regular file (" + what + "); nothing written";
    return false;
  }
  t.existed = true;
  return true;
}

// The temporary file beside the target, under the name that a build of this pair gives
// it, with the replaced file's mode (and its owner, when that can be given), holding
// bytes, flushed to the disk. A file written already (written, an unnamed one in the
// folder) is given the temporary's name instead, where the file system links it there;
// where it cannot, its bytes are copied.
template <typename Write>
bool write_temporary(Target& t, Write write_bytes, int written, std::string& error) {
  const PairFile& f = *t.file;
  OwnedFd fd;
  bool linked = false;
  if (written >= 0) {
    const std::string unnamed = "/proc/self/fd/" + std::to_string(written);
    linked = linkat(AT_FDCWD, unnamed.c_str(), f.folder_fd, f.temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (linked) fd = OwnedFd(fcntl(written, F_DUPFD_CLOEXEC, 0));
  }
  // A name taken is refused as an O_EXCL open would refuse it; any other failure to link
  // leaves the bytes to be copied.
  const bool name_taken = !linked && written >= 0 && errno == EEXIST;
  if (!linked && !name_taken)
    fd = OwnedFd(openat(f.folder_fd, f.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (linked && !fd.valid()) {
    // Named, but not to be written through: the name goes, and the build stops.
    const int why = errno;
    unlinkat(f.folder_fd, f.temporary.c_str(), 0);
    errno = why;
  }
  if (!fd.valid()) {
    error = errno == EEXIST ? quoted_name(temporary_path(f)) +
                                  " stands where the build writes its new file, and it is no file of a build of "
                                  "yours; remove it, or build elsewhere; nothing written"
                            : t.shown() + ": no new file can be made beside it: " + std::strerror(errno);
    // The file itself may be writable: a library is replaced whole, by a new file made
    // beside the old one, so it is the folder that must be.
    if (errno == EACCES || errno == EPERM || errno == EROFS)
      error += "; the folder " + quoted_name(f.folder) +
               " must take new files, since a library is replaced as a whole by files made beside the old ones";
    return false;
  }
  t.created = true;
  if (t.existed) {
    if (geteuid() == 0 && fchown(fd.get(), t.old.st_uid, t.old.st_gid) != 0) {
      // The owner stays root: the file is written all the same.
    }
    fchmod(fd.get(), t.old.st_mode & 07777);
  } else {
    // The file is made private; a new library is as readable as any new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd.get(), 0666 & ~mask);
  }
  struct stat info {};
  bool ok = (linked || write_bytes(fd.get())) && fsync(fd.get()) == 0 && fstat(fd.get(), &info) == 0;
  ok = fd.close() && ok;
  if (!ok) error = t.shown() + ": the new file beside it cannot be written: " + std::strerror(errno);
  t.fresh = {info.st_dev, info.st_ino};
  return ok;
}

bool swap_back(Target& t) {
  if (!t.swapped) return true;
  const bool back = t.existed ? move_in(*t.file, true) : move_out(*t.file);
  if (back) t.swapped = false;
  return back;
}

// Puts the temporary file in the target's place. An existing file changes places with
// it, so that the step can be undone, and must be the very file whose mode and owner
// were copied; a new one may not appear meanwhile.
bool swap_in(Target& t, std::string& error) {
  if (!move_in(*t.file, t.existed)) {
    error = errno == EINVAL && t.existed ? t.shown() +
                                  ": cannot be replaced: this file system cannot exchange two files in one step, which a library "
                                  "needs to be replaced safely; nothing written"
                            : t.shown() + ": cannot be replaced: " + std::strerror(errno);
    return false;
  }
  t.swapped = true;
  struct stat aside {};
  if (t.existed && (fstatat(t.file->folder_fd, t.file->temporary.c_str(), &aside, AT_SYMLINK_NOFOLLOW) != 0 ||
                    aside.st_dev != t.old.st_dev || aside.st_ino != t.old.st_ino)) {
    swap_back(t);
    error = t.shown() + " was changed by another program while the build replaced it; nothing written";
    return false;
  }
  return true;
}

void remove_temporary(const Target& t) {
  // After a swap of a new file the temporary name is gone; after an exchange it holds the
  // old file.
  if (t.created && (t.existed || !t.swapped)) unlinkat(t.file->folder_fd, t.file->temporary.c_str(), 0);
}

ReplacedFile journal_entry(const Target& t) {
  ReplacedFile r;
  r.existed = t.existed;
  r.fresh = t.fresh;
  if (t.existed) r.old = {t.old.st_dev, t.old.st_ino};
  r.file = t.file->real;
  r.temporary = temporary_path(*t.file);
  return r;
}

// The two exchanges and what must happen around them, with the journal that lets a
// build stopped among them be mended.
bool replace_pair(const LibraryBytes& image, const LibraryPair& pair, Target& quote, Target& index, std::string& error,
                  const Report& notes) {
  const auto quote_file = [&image](int fd) { return image.write_quote_file(fd); };
  const auto index_file = [&image](int fd) { return write_all(fd, image.index_file().data(), image.index_file().size()); };
  if (!write_temporary(quote, quote_file, image.written_quote_file(), error) ||
      !write_temporary(index, index_file, -1, error)) {
    remove_temporary(quote);
    remove_temporary(index);
    return false;
  }
  // Both new files must be on the disk, by name, before the journal that names them.
  sync_pair_folders(pair, notes);
  Journal journal;
  journal.files[0] = journal_entry(quote);
  journal.files[1] = journal_entry(index);
  if (error = write_journal(pair, journal, notes); !error.empty()) {
    remove_temporary(quote);
    remove_temporary(index);
    return false;
  }
  bool ok = swap_in(quote, error);
  if (ok && !swap_in(index, error)) {
    ok = false;
    if (!swap_back(quote)) {
      // The journal stays, to mend the pair by.
      error += "; " + quote.shown() + " cannot be put back either (" + std::strerror(errno) + "): " +
               recover_command(quote.file->path, index.file->path) + " mends the pair";
      return false;
    }
  }
  remove_temporary(quote);
  remove_temporary(index);
  sync_pair_folders(pair, notes);
  remove_journal(pair, notes);
  return ok;
}

// Resolves the pair, locks its folders and checks that the paths still lead where they
// did; the locks then stay with the caller.
bool lock_pair(const std::string& quote_path, const std::string& index_path, LibraryPair& pair,
               std::optional<FolderLocks>& locks, std::string& error, const Report& notes, const Report& report) {
  if (error = resolve_pair(quote_path, index_path, pair); !error.empty()) return false;
  locks.emplace(std::vector<std::string>{pair.quote().folder, pair.index().folder}, FolderLocks::Mode::exclusive, notes,
                report);
  if (!locks->failure().empty()) {
    error = locks->failure();
    return false;
  }
  attach_locked_folders(pair, *locks);
  return still_resolves(pair, error);
}

std::string without_line_end(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::string write_library(const LibraryBytes& image, const std::string& quote_path, const std::string& index_path,
                          const Report& notes, const Report& report) {
  LibraryPair pair;
  std::optional<FolderLocks> locks;
  std::string error;
  if (!lock_pair(quote_path, index_path, pair, locks, error, notes, report)) return error;
  const EndingSignalsHeld held;
  bool ok = true;
  if (locks->all_held()) {
    KeptLines steps;
    const Mending mended = mend_pair(pair, steps.report());
    if (mended == Mending::not_ours) {
      error = without_line_end(steps.text()) + "; nothing written";
      ok = false;
    } else {
      notes.lines(steps.text());
      if (mended == Mending::cannot_mend) {
        error = "a stopped build cannot be mended; nothing written";
        ok = false;
      }
    }
  } else {
    const PairFindings found = look_at_pair(pair);
    if (found.journal != PairFindings::JournalKind::none || !found.leftovers.empty()) {
      error = "a build into " + quoted_name(pair.index().folder) +
              " is running, or was stopped, and without a lock it cannot be told which; if none is running, " +
              recover_command(quote_path, index_path) + " mends the pair; nothing written";
      ok = false;
    }
  }
  Target quote, index;
  quote.file = &pair.quote();
  index.file = &pair.index();
  ok = ok && look_at_target(quote, error) && look_at_target(index, error);
  if (ok) {
    for (const Target* t : {&quote, &index}) {
      if (t->existed && t->old.st_nlink > 1)
        notes.line("%s had %s other hard links; they keep the library as it was", t->shown().c_str(),
                   std::to_string(t->old.st_nlink - 1).c_str());
    }
    ok = replace_pair(image, pair, quote, index, error, notes);
  }
  // A refusal above may say nothing of its own where another step named the cause.
  if (!ok && error.empty()) error = "nothing written";
  return ok ? std::string() : error;
}

Mending recover_library(const std::string& quote_path, const std::string& index_path, const Report& steps,
                        const Report& report) {
  LibraryPair pair;
  std::optional<FolderLocks> locks;
  std::string error;
  if (!lock_pair(quote_path, index_path, pair, locks, error, steps, report)) {
    steps.line("%s", error.c_str());
    return Mending::not_ours;
  }
  const EndingSignalsHeld held;
  return mend_pair(pair, steps);
}
