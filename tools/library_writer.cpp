#include "tools/library_writer.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/library_format.h"
#include "library/quote_header.h"
#include "base/ending_signals.h"
#include "screen/output_buffer.h"

namespace {

void append_scrambled(std::string& out, std::string_view plain) {
  const size_t at = out.size();
  out.resize(at + plain.size());
  char* to = out.data() + at;
  for (char c : plain) *to++ = static_cast<char>(scramble(static_cast<uint8_t>(c)));
}

void append_offset(std::string& index, int32_t offset) {
  const uint32_t v = static_cast<uint32_t>(offset);
  for (int shift = 0; shift < 32; shift += 8) index += static_cast<char>((v >> shift) & 0xFF);
}

// One file of the pair: where it goes, what it replaces, and its temporary file.
struct Target {
  std::string path;     // as given
  std::string file;     // the file replaced: path, or the file a symbolic link leads to
  std::string folder;
  bool existed = false;
  struct stat old {};
  std::string temporary;
  bool swapped = false;  // the temporary and the file have changed places
};

std::string folder_of(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// Where the new file goes: an existing output must be a regular file, or a symbolic
// link to one, whose file is then replaced and the link kept.
bool resolve(Target& t, std::string& error) {
  struct stat link {};
  t.file = t.path;
  if (lstat(t.path.c_str(), &link) != 0) {
    if (errno != ENOENT) {
      error = "cannot use " + t.path + ": " + std::strerror(errno);
      return false;
    }
    t.folder = folder_of(t.file);
    return true;
  }
  const bool reached = stat(t.path.c_str(), &t.old) == 0;
  if (!reached || !S_ISREG(t.old.st_mode)) {
    const char* what = !reached                 ? "a symbolic link that leads nowhere"
                       : S_ISDIR(t.old.st_mode) ? "a directory"
                                                : "a device, a FIFO or a socket";
    error = t.path + " exists and is not a regular file (" + what + "); nothing written";
    return false;
  }
  if (S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(t.path.c_str(), resolved) == nullptr) {
      error = "cannot follow " + t.path + ": " + std::strerror(errno);
      return false;
    }
    t.file = resolved;
  }
  t.existed = true;
  t.folder = folder_of(t.file);
  return true;
}

// A temporary file beside the target, with the replaced file's mode (and its owner,
// when that can be given), holding bytes, flushed to the disk. Its name is short, so
// that a target with a long name still has room for one.
bool write_temporary(Target& t, const std::string& bytes, std::string& error) {
  t.temporary = t.folder + "/.v21-XXXXXX";
  const int fd = mkstemp(t.temporary.data());
  if (fd < 0) {
    error = "cannot create a file beside " + t.path + ": " + std::strerror(errno);
    t.temporary.clear();
    return false;
  }
  if (t.existed) {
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
  bool ok = write_all(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
  if (!ok) error = "cannot write beside " + t.path + ": " + std::strerror(errno);
  if (close(fd) != 0 && ok) {
    error = "cannot write beside " + t.path + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

// Puts the temporary file in the target's place. An existing file changes places with
// it, so that the step can be undone; a new one may not appear meanwhile.
bool swap_in(Target& t, std::string& error) {
  const unsigned flags = t.existed ? RENAME_EXCHANGE : RENAME_NOREPLACE;
  if (renameat2(AT_FDCWD, t.temporary.c_str(), AT_FDCWD, t.file.c_str(), flags) != 0) {
    error = "cannot replace " + t.path + ": " + std::strerror(errno);
    return false;
  }
  t.swapped = true;
  return true;
}

void swap_back(Target& t) {
  if (!t.swapped) return;
  if (t.existed) {
    renameat2(AT_FDCWD, t.temporary.c_str(), AT_FDCWD, t.file.c_str(), RENAME_EXCHANGE);
  } else {
    rename(t.file.c_str(), t.temporary.c_str());
  }
  t.swapped = false;
}

void remove_temporary(Target& t) {
  // After a swap of a new file the temporary name is gone; after an exchange it holds the
  // old file.
  if (!t.temporary.empty() && (t.existed || !t.swapped)) unlink(t.temporary.c_str());
}

void sync_folder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Builds into one library wait for each other: each holds a lock on the folder of the
// index's path from before it looks at the targets until after its renames.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};


}  // namespace

LibraryImage make_library_image(const std::vector<StoredQuotation>& quotations) {
  LibraryImage image;
  size_t total = 0;
  for (const StoredQuotation& q : quotations) total += kHeaderBytes + q.body.size();
  image.quote_file.reserve(total);
  image.index_file.reserve(quotations.size() * kIndexEntryBytes);
  for (const StoredQuotation& q : quotations) {
    append_offset(image.index_file, static_cast<int32_t>(image.quote_file.size()));
    append_scrambled(image.quote_file, format_header_text(q.number, static_cast<int>(q.body.size())).value_or(""));
    append_scrambled(image.quote_file, "\n");
    append_scrambled(image.quote_file, q.body);
  }
  return image;
}

bool write_library(const LibraryImage& image, const std::string& quote_path, const std::string& index_path,
                   std::string& error, std::string& warning) {
  Target quote, index;
  quote.path = quote_path;
  index.path = index_path;
  // Taken before the targets are looked at, which another build may be replacing.
  FolderLock lock(folder_of(index_path));
  if (!resolve(quote, error) || !resolve(index, error)) return false;
  for (const Target* t : {&quote, &index}) {
    if (t->existed && t->old.st_nlink > 1)
      warning += t->path + " had " + std::to_string(t->old.st_nlink - 1) +
                 " other hard links; they keep the library as it was\n";
  }
  const sigset_t blocked = ending_signal_set();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  bool ok = write_temporary(quote, image.quote_file, error) && write_temporary(index, image.index_file, error) &&
            swap_in(quote, error);
  if (ok && !swap_in(index, error)) {
    swap_back(quote);
    ok = false;
  }
  remove_temporary(quote);
  remove_temporary(index);
  sync_folder(quote.folder);
  if (index.folder != quote.folder) sync_folder(index.folder);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}
