#pragma once

#include <string>
#include <vector>

// Locks on the folders that a library's files live in, taken in one order (by path) so
// that two builds into the same folders never wait for each other in a circle. Builds
// and recoveries hold them exclusive, check shared. A lock lasts while the object lives,
// and a process that dies drops it.
//
// A folder that cannot be opened (mode 0333) or locked (ENOLCK on NFS without a lock
// daemon) is not locked: warnings says so, and the work goes on without that lock.
class FolderLocks {
 public:
  enum class Mode { exclusive, shared };

  FolderLocks(std::vector<std::string> folders, Mode mode, std::string& warnings);
  ~FolderLocks();
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

  // Whether every folder is locked.
  bool all_held() const { return all_held_; }

 private:
  std::vector<int> fds_;
  bool all_held_ = true;
};
