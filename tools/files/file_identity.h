#pragma once

#include <sys/types.h>

// Which file a name stood for when it was looked at: the same device and inode are the
// same file, under any name.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
