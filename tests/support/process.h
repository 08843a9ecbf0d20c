#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

struct ProcessResult {
  bool exited = false;
  int status = -1;
  int signal = 0;  // the signal that ended it, if one did
  std::string out;
  std::string err;
};

enum class StandardOutput {
  captured,      // a pipe, read whole
  closed,        // no descriptor 1 at all
  read_only,     // the reading end of a pipe: every write fails
  closed_early,  // a pipe whose reader has gone away
};

struct ProcessOptions {
  StandardOutput out = StandardOutput::captured;
  // Drop root's rights first (to user nobody), so that file permissions hold.
  bool as_nobody = false;
  // Or to this user (and group of the same number), when not 0.
  uid_t as_uid = 0;
  // Standard input: these bytes (at most a pipe's 64 KiB), or /dev/null when empty.
  std::string input;
};

// Replaces the calling (child) process with argv[0]; ends it with status 127 when that
// cannot be run.
[[noreturn]] void exec_or_exit(const std::vector<std::string>& argv);

// Runs argv[0] with standard error captured through a pipe.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});
