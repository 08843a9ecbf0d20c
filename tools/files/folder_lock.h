#pragma once

#include <string>
#include <vector>

#include "base/owned_fd.h"
#include "tools/files/replacement_journal.h"
#include "tools/report/report.h"

// The folders that a library's files live in, each opened once and locked once, however
// many of the given paths lead to it (a bind mount reaches one folder by two paths).
// The locks are taken in one order (by device and inode), so that two builds never
// wait for each other in a circle. Builds and recoveries hold them exclusive, check
// shared. A lock lasts while the object lives, and a process that dies drops it.
//
// A lock held by another process is waited for; after a second the wait is reported,
// with the folder. A shared lock is given up after 10 seconds.
//
// A folder that cannot be read (mode 0333) is still reached, to work in, but not
// locked; one that cannot be locked (ENOLCK on NFS without a lock daemon) neither:
// warnings says so, and the work goes on without that lock. Waits go to report.
class FolderLocks {
 public:
  enum class Mode { exclusive, shared };

  FolderLocks(const std::vector<std::string>& folders, Mode mode, const Report& warnings, const Report& report);
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

  // A folder that cannot be reached at all, or a shared lock given up: why, or empty.
  const std::string& failure() const { return failure_; }
  // Whether every folder is locked.
  bool all_held() const { return all_held_; }
  // The descriptor of the k-th folder given, to work in relative to it.
  int folder_fd(size_t k) const { return folders_[k].fd; }
  // Whether the k-th folder can be read (listed and synced).
  bool readable(size_t k) const { return folders_[k].readable; }

 private:
  struct Folder {
    int fd = -1;  // one of opened_, or -1
    bool readable = false;
  };
  std::vector<OwnedFd> opened_;
  std::vector<Folder> folders_;
  std::string failure_;
  bool all_held_ = true;
};

// Gives the pair the descriptors of its locked folders (the quote file's first), to work
// through.
void attach_locked_folders(LibraryPair& pair, const FolderLocks& locks);
