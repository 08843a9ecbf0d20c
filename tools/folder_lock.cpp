/*
 * Takes one flock per distinct folder in the constructor and gives them all up in the destructor
 * by closing the descriptors. A folder that fails adds a line to warnings and clears all_held_,
 * and the loop goes on.
 */
#include "tools/folder_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FolderLocks::FolderLocks(std::vector<std::string> folders, Mode mode, std::string& warnings) {
  // Each open gets a flock of its own, so a folder listed twice would make an exclusive lock wait
  // for this same object forever.
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      warnings += "warning: " + folder + ": the folder cannot be opened to be locked (" + std::strerror(errno) +
                  "): a build into it at the same time is not waited for\n";
      all_held_ = false;
      continue;
    }
    int status;
    while ((status = flock(fd, mode == Mode::exclusive ? LOCK_EX : LOCK_SH)) != 0 && errno == EINTR) {
    }
    if (status != 0) {
      warnings += "warning: " + folder + ": the folder cannot be locked (" + std::strerror(errno) +
                  "): a build into it at the same time is not waited for\n";
      all_held_ = false;
      close(fd);
      continue;
    }
    fds_.push_back(fd);
  }
}

FolderLocks::~FolderLocks() {
  for (int fd : fds_) close(fd);
}
