#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"

inline ProcessResult toolkit(const std::vector<std::string>& words, const ProcessOptions& options = {}) {
  std::vector<std::string> argv{VELTIS_TOOLKIT};
  argv.insert(argv.end(), words.begin(), words.end());
  return run_process(argv, options);
}

// The toolkit run under strace, which does to the when-th call of syscall what inject
// says ("signal=SIGKILL", "error=EINVAL").
inline ProcessResult toolkit_injected(const std::string& syscall, const std::string& inject, int when,
                                      const std::vector<std::string>& words) {
  // LeakSanitizer cannot run under ptrace: a sanitized toolkit checks for leaks elsewhere.
  std::vector<std::string> argv{"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-E",
                                "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0",
                                "-e", "inject=" + syscall + ":" + inject + ":when=" + std::to_string(when), VELTIS_TOOLKIT};
  argv.insert(argv.end(), words.begin(), words.end());
  return run_process(argv);
}

// The files with a temporary's name (".v21-" and more) in folder.
inline std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".v21-", 0) == 0) names.push_back(name);
  }
  return names;
}
