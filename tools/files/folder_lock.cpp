/*
 * Opens the folders a library's files lie in and takes an flock on each that can be read,
 * exclusive or shared as the caller asks. The constructor works in two passes: it first opens
 * every folder and finds those given twice, then locks the distinct ones in a fixed order. A
 * folder that cannot be opened, or a shared wait that runs out, ends the work with failure_ set; a
 * folder that cannot be locked only brings a warning and clears all_held_. The descriptors are
 * then handed to the pair of library files.
 */
#include "tools/files/folder_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "tools/report/quoted_name.h"

namespace {

constexpr int kSayWaitingAfterMs = 1000;
constexpr int kGiveUpSharedAfterMs = 10000;
constexpr long kPollNanoseconds = 10'000'000;

int64_t milliseconds_since(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The nanosecond part may be negative and still sums right: from 1.9 s to 3.1 s gives 2000 - 800
  // = 1200.
  return int64_t{now.tv_sec - start.tv_sec} * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

enum class Locking { held, busy_too_long, failed };

// The lock is asked for without blocking, again every 10 ms, so that the wait can be
// named and bounded without a timer signal.
Locking take_lock(int fd, FolderLocks::Mode mode, const std::string& folder, const Report& report) {
  const int operation = (mode == FolderLocks::Mode::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  bool said = false;
  for (;;) {
    if (flock(fd, operation) == 0) return Locking::held;
    // A signal that interrupts the call counts as a busy lock, and is tried again after the pause.
    if (errno != EWOULDBLOCK && errno != EINTR) return Locking::failed;
    const int64_t waited = milliseconds_since(start);
    if (!said && waited >= kSayWaitingAfterMs) {
      report.line("waiting for %s: another process holds its lock (a build or check of a library there)",
          quoted_name(folder).c_str());
      said = true;
    }
    // Only a shared lock gives up; an exclusive one waits as long as the other holder keeps it.
    if (mode == FolderLocks::Mode::shared && waited >= kGiveUpSharedAfterMs) {
      errno = EWOULDBLOCK;
      return Locking::busy_too_long;
    }
    const timespec pause{0, kPollNanoseconds};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

FolderLocks::FolderLocks(const std::vector<std::string>& folders, Mode mode, const Report& warnings,
                         const Report& report) {
  struct Opened {
    size_t given;
    dev_t device;
    ino_t inode;
  };
  std::vector<Opened> opened, order;  // every folder opened; those to lock
  folders_.resize(folders.size());
  for (size_t k = 0; k < folders.size(); ++k) {
    const std::string& folder = folders[k];
    // Read access is needed for a lock and a sync; search access alone still lets the
    // files be made and exchanged inside.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool readable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    OwnedFd owned(fd);
    struct stat info {};
    if (!owned.valid() || fstat(owned.get(), &info) != 0) {
      failure_ = quoted_name(folder) + ": the folder cannot be used: " + std::strerror(errno);
      return;
    }
    const auto same = std::find_if(opened.begin(), opened.end(), [&](const Opened& o) {
      return o.device == info.st_dev && o.inode == info.st_ino;
    });
    // An flock belongs to the open file, so a second descriptor of the same folder would wait on
    // the first one's exclusive lock without end. Both names share one descriptor instead.
    if (same != opened.end()) {
      folders_[k] = folders_[same->given];
      continue;
    }
    folders_[k] = Folder{owned.get(), readable};
    opened_.push_back(std::move(owned));
    opened.push_back({k, info.st_dev, info.st_ino});
    if (!readable) {
      warnings.line("warning: %s: the folder cannot be opened to be locked (Permission denied): a build into it "
                    "at the same time is not waited for",
                    quoted_name(folder).c_str());
      all_held_ = false;
      continue;
    }
    order.push_back({k, info.st_dev, info.st_ino});
  }
  // Two processes that lock the same folders take them in the same order, whatever order they were
  // named in, so neither holds one while waiting for the other's.
  std::sort(order.begin(), order.end(), [](const Opened& a, const Opened& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
  });
  for (const Opened& o : order) {
    const std::string& folder = folders[o.given];
    switch (take_lock(folders_[o.given].fd, mode, folder, report)) {
      case Locking::held: break;
      case Locking::busy_too_long:
        failure_ = quoted_name(folder) + ": still locked by another process after 10 seconds; gave up";
        return;
      case Locking::failed:
        warnings.line("warning: %s: the folder cannot be locked (%s): a build into it at the same time is not "
                      "waited for",
                      quoted_name(folder).c_str(), std::strerror(errno));
        all_held_ = false;
        break;
    }
  }
}

// Folder k goes to file k, so the locks must have been given the folders in the order of
// pair.files.
void attach_locked_folders(LibraryPair& pair, const FolderLocks& locks) {
  for (size_t k = 0; k < 2; ++k) {
    pair.files[k].folder_fd = locks.folder_fd(k);
    pair.files[k].folder_readable = locks.readable(k);
  }
}
