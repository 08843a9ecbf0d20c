#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// After a stopped build, or a stopped recovery: recover mends the pair, which check then
// calls sound without a warning, whose dump is one of texts, and which nothing of the
// build's lies beside.
inline void expect_recovered(const std::string& quo, const std::string& idx, const std::string& folder,
                             const std::vector<std::string>& texts, const std::string& step) {
  const ProcessResult mended = toolkit({"recover", quo, idx});
  EXPECT_EQ(mended.status, 0) << step << ": " << mended.out << mended.err;
  const ProcessResult after = toolkit({"check", quo, idx});
  EXPECT_EQ(after.status, 0) << step << ": " << after.out;
  EXPECT_EQ(after.err.find("warning"), std::string::npos) << step << ": " << after.err;
  const std::string dumped = toolkit({"dump", quo, idx}).out;
  EXPECT_NE(std::find(texts.begin(), texts.end(), dumped), texts.end()) << step << ": " << dumped;
  EXPECT_EQ(leftovers(folder), std::vector<std::string>{}) << step;
}
