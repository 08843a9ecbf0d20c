#include "tools/library_writer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ending_signals.h"
#include "library/library_format.h"
#include "library/quote_header.h"
#include "base/write_all.h"
#include "tools/file_paths.h"
#include "tools/folder_lock.h"
#include "tools/replacement_journal.h"

namespace {



// One file of the pair: where it goes, what it replaces, and its temporary file.
struct Target {
  std::string path;  // as given
  ReplacedFile replaced;
  struct stat old {};
  bool swapped = false;  // the temporary and the file have changed places

  std::string folder() const { return folder_of(replaced.file); }
};

// The file that the new one replaces: the path, or the file that a symbolic link there
// leads to, in its real folder.
bool locate(Target& t, std::string& error) {
  const std::optional<std::string> real = real_path_of(t.path);
  if (!real) {
    error = "cannot use " + t.path + ": " + std::strerror(errno);
    return false;
  }
  t.replaced.file = *real;
  return true;
}

// An existing output must be a regular file, or a symbolic link to one.
bool resolve(Target& t, std::string& error) {
  struct stat link {};
  if (lstat(t.path.c_str(), &link) != 0) {
    if (errno == ENOENT) return true;
    error = "cannot use " + t.path + ": " + std::strerror(errno);
    return false;
  }
  const bool reached = stat(t.path.c_str(), &t.old) == 0;
  if (!reached || !S_ISREG(t.old.st_mode)) {
    const char* what = !reached                 ? "a symbolic link that leads nowhere"
                       : S_ISDIR(t.old.st_mode) ? "a directory"
                                                : "a device, a FIFO or a socket";
    error = t.path + " exists and is not a regular file (" + what + "); nothing written";
    return false;
  }
  t.replaced.existed = true;
  return true;
}

// A temporary file beside the target, with the replaced file's mode (and its owner,
// when that can be given), holding bytes, flushed to the disk. Its name is short, so
// that a target with a long name still has room for one.
template <typename Write>
bool write_temporary(Target& t, Write write_bytes, std::string& error) {
  t.replaced.temporary = t.folder() + "/" + kTemporaryPattern;
  const int fd = mkstemp(t.replaced.temporary.data());
  if (fd < 0) {
    error = "cannot create a file beside " + t.path + ": " + std::strerror(errno);
    t.replaced.temporary.clear();
    return false;
  }
  if (t.replaced.existed) {
    if (geteuid() == 0 && fchown(fd, t.old.st_uid, t.old.st_gid) != 0) {
      // The owner stays root: the file is written all the same.
    }
    fchmod(fd, t.old.st_mode & 07777);
  } else {
    // mkstemp makes the file private; a new library is as readable as any new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  struct stat info {};
  bool ok = write_bytes(fd) && fsync(fd) == 0 && fstat(fd, &info) == 0;
  if (!ok) error = "cannot write beside " + t.path + ": " + std::strerror(errno);
  if (close(fd) != 0 && ok) {
    error = "cannot write beside " + t.path + ": " + std::strerror(errno);
    ok = false;
  }
  t.replaced.device = info.st_dev;
  t.replaced.inode = info.st_ino;
  return ok;
}

// Puts the temporary file in the target's place. An existing file changes places with
// it, so that the step can be undone; a new one may not appear meanwhile.
bool swap_in(Target& t, std::string& error) {
  const unsigned flags = t.replaced.existed ? RENAME_EXCHANGE : RENAME_NOREPLACE;
  if (renameat2(AT_FDCWD, t.replaced.temporary.c_str(), AT_FDCWD, t.replaced.file.c_str(), flags) != 0) {
    error = errno == EINVAL ? "cannot replace " + t.path +
                                  ": this file system cannot exchange two files in one step, which a library "
                                  "needs to be replaced safely; nothing written"
                            : "cannot replace " + t.path + ": " + std::strerror(errno);
    return false;
  }
  t.swapped = true;
  return true;
}

bool swap_back(Target& t) {
  if (!t.swapped) return true;
  const int status =
      t.replaced.existed
          ? renameat2(AT_FDCWD, t.replaced.temporary.c_str(), AT_FDCWD, t.replaced.file.c_str(), RENAME_EXCHANGE)
          : rename(t.replaced.file.c_str(), t.replaced.temporary.c_str());
  if (status != 0) return false;
  t.swapped = false;
  return true;
}

void remove_temporary(const Target& t) {
  // After a swap of a new file the temporary name is gone; after an exchange it holds the
  // old file.
  if (!t.replaced.temporary.empty() && (t.replaced.existed || !t.swapped)) unlink(t.replaced.temporary.c_str());
}


// The two exchanges and what must happen around them, with the journal that lets a
// build stopped among them be mended.
bool replace_pair(const LibraryImage& image, Target& quote, Target& index, std::string& error, std::string& notes) {
  const auto quote_file = [&image](int fd) { return image.write_quote_file(fd); };
  const auto index_file = [&image](int fd) { return write_all(fd, image.index_file().data(), image.index_file().size()); };
  if (!write_temporary(quote, quote_file, error) || !write_temporary(index, index_file, error)) {
    remove_temporary(quote);
    remove_temporary(index);
    return false;
  }
  const std::string journal = journal_path(index.folder());
  if (!write_journal(journal, Journal{{quote.replaced, index.replaced}}, error, notes)) {
    remove_temporary(quote);
    remove_temporary(index);
    return false;
  }
  bool ok = swap_in(quote, error);
  if (ok && !swap_in(index, error)) {
    ok = false;
    if (!swap_back(quote)) {
      // The journal stays, to mend the pair by.
      error += "; " + quote.path + " cannot be put back either (" + std::strerror(errno) + "): 'veltis21-lib recover " +
               quote.path + " " + index.path + "' mends the pair";
      return false;
    }
  }
  remove_temporary(quote);
  remove_temporary(index);
  sync_folder(quote.folder(), notes);
  if (index.folder() != quote.folder()) sync_folder(index.folder(), notes);
  unlink(journal.c_str());
  sync_folder(index.folder(), notes);
  return ok;
}

// The folders of the pair and of what stopped builds there left; whether any of them
// holds a journal.
bool any_journal(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    struct stat info {};
    if (lstat(journal_path(folder).c_str(), &info) == 0) return true;
  }
  return false;
}

}  // namespace

LibraryImage::LibraryImage(const std::vector<StoredQuotation>& quotations) : quotations_(quotations) {
  index_file_.resize(quotations.size() * kIndexEntryBytes);
  char* entry = index_file_.data();
  uint32_t offset = 0;
  for (const StoredQuotation& q : quotations) {
    for (int shift = 0; shift < 32; shift += 8) *entry++ = static_cast<char>((offset >> shift) & 0xFF);
    offset += static_cast<uint32_t>(kHeaderBytes + q.body().size());
  }
}

// Each piece is laid out plain, then scrambled, in a buffer of 64 KiB.
template <typename Take>
bool LibraryImage::lay_out_quote_file(Take take) const {
  std::vector<char> buffer(65536);
  size_t used = 0;
  auto flush = [&] {
    for (size_t i = 0; i < used; ++i) buffer[i] = static_cast<char>(scramble(static_cast<uint8_t>(buffer[i])));
    const bool ok = take(std::string_view(buffer.data(), used));
    used = 0;
    return ok;
  };
  auto put = [&](const char* bytes, size_t n) {
    while (n > 0) {
      if (used == buffer.size() && !flush()) return false;
      const size_t step = std::min(n, buffer.size() - used);
      std::memcpy(buffer.data() + used, bytes, step);
      used += step, bytes += step, n -= step;
    }
    return true;
  };
  for (const StoredQuotation& q : quotations_) {
    char header[kHeaderBytes];
    if (!write_header_text(q.number, static_cast<int>(q.body().size()), reinterpret_cast<char(&)[kHeaderTextBytes]>(header)))
      std::memset(header, 0, kHeaderTextBytes);
    header[kHeaderTextBytes] = '\n';
    if (!put(header, sizeof header) || !put(q.body().data(), q.body().size())) return false;
  }
  return used == 0 || flush();
}

bool LibraryImage::write_quote_file(int fd) const {
  return lay_out_quote_file([fd](std::string_view piece) { return write_all(fd, piece.data(), piece.size()); });
}

std::string LibraryImage::quote_file() const {
  std::string file;
  lay_out_quote_file([&file](std::string_view piece) {
    file += piece;
    return true;
  });
  return file;
}

bool write_library(const LibraryImage& image, const std::string& quote_path, const std::string& index_path,
                   std::string& error, std::string& notes) {
  Target quote, index;
  quote.path = quote_path;
  index.path = index_path;
  if (!locate(quote, error) || !locate(index, error)) return false;
  // Taken before the targets are looked at, which another build may be replacing.
  const std::vector<std::string> folders = folders_to_recover({quote.folder(), index.folder()});
  FolderLocks locks(folders, FolderLocks::Mode::exclusive, notes);
  const sigset_t blocked = ending_signal_set();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  bool ok = true;
  if (locks.all_held()) {
    ok = recover_stopped_builds(folders, notes);
    if (!ok) error = "a stopped build cannot be mended; nothing written";
  } else if (any_journal(folders)) {
    error = "a build into " + index.folder() +
            " is running, or was stopped, and without a lock it cannot be told which; if none is running, "
            "'veltis21-lib recover " + quote_path + " " + index_path + "' mends the pair; nothing written";
    ok = false;
  }
  ok = ok && resolve(quote, error) && resolve(index, error);
  if (ok) {
    for (const Target* t : {&quote, &index}) {
      if (t->replaced.existed && t->old.st_nlink > 1)
        notes += t->path + " had " + std::to_string(t->old.st_nlink - 1) +
                 " other hard links; they keep the library as it was\n";
    }
    ok = replace_pair(image, quote, index, error, notes);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

bool recover_library(const std::string& quote_path, const std::string& index_path, std::string& report) {
  Target quote, index;
  quote.path = quote_path;
  index.path = index_path;
  if (!locate(quote, report) || !locate(index, report)) {
    report += "\n";
    return false;
  }
  const std::vector<std::string> folders = folders_to_recover({quote.folder(), index.folder()});
  FolderLocks locks(folders, FolderLocks::Mode::exclusive, report);
  const sigset_t blocked = ending_signal_set();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  const bool ok = recover_stopped_builds(folders, report);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}
