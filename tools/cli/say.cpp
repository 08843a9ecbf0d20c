#include "tools/cli/say.h"

#include <cstdio>
#include <string>

namespace {

// One line on standard error after the program's name, in one write: standard error is
// unbuffered, and a line in three writes costs three system calls.
void print_line(void*, std::string_view line) {
  std::string text = "veltis21-lib: ";
  text.append(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

Report standard_error_report() { return Report(print_line, nullptr); }

// The message, then where the help is: the command's own where one was named.
Verdict usage_error(const std::string& message, std::string_view command) {
  standard_error_report().lines(message);
  std::string hint = "Try 'veltis21-lib ";
  if (!command.empty()) hint.append(command).append(" ");
  hint += "--help'.\n";
  std::fwrite(hint.data(), 1, hint.size(), stderr);
  return Verdict::failed;
}
