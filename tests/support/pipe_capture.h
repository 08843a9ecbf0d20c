#pragma once

#include <string>

#include <unistd.h>

// A pipe whose write end stands in for standard output; drain() returns all it got.
class PipeCapture {
 public:
  PipeCapture() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~PipeCapture() {
    if (fds_[0] >= 0) close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  PipeCapture(const PipeCapture&) = delete;
  PipeCapture& operator=(const PipeCapture&) = delete;

  int write_end() const { return fds_[1]; }
  std::string drain() {
    close(fds_[1]);
    fds_[1] = -1;
    std::string bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fds_[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
    return bytes;
  }

 private:
  int fds_[2];
};
