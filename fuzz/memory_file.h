#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

// A file in memory with a path, rewritten for every input: the readers need a path to
// learn an index file's size, and a FILE to read.
class MemoryFile {
 public:
  explicit MemoryFile(const char* name) : fd_(memfd_create(name, 0)) {
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  void hold(const uint8_t* bytes, size_t size) {
    if (ftruncate(fd_, 0) != 0) return;
    size_t done = 0;
    while (done < size) {
      ssize_t n = pwrite(fd_, bytes + done, size - done, static_cast<off_t>(done));
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void hold(const std::string& bytes) { hold(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
  const char* path() const { return path_.c_str(); }
  std::FILE* open() const { return std::fopen(path_.c_str(), "rb"); }

 private:
  int fd_;
  std::string path_;
};
