#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  bool exited = false;
  int status = -1;
  std::string out;
  std::string err;
};

// Runs argv[0] with standard output and standard error captured through pipes and
// standard input from /dev/null.
ProcessResult run_process(const std::vector<std::string>& argv);
