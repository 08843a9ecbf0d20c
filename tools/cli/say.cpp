#include "tools/cli/say.h"

#include <algorithm>
#include <cstdarg>

void say(std::FILE* to, const char* format, ...) {
  std::fputs("veltis21-lib: ", to);
  va_list values;
  va_start(values, format);
  std::vfprintf(to, format, values);
  va_end(values);
  std::fputc('\n', to);
}

void say_lines(std::FILE* to, std::string_view text) {
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    say(to, "%.*s", static_cast<int>(end - start), text.data() + start);
    start = end + 1;
  }
}

Report standard_error_report() {
  return Report([](void*, std::string_view line) { say(stderr, "%.*s", static_cast<int>(line.size()), line.data()); },
                nullptr);
}

// The message, then where the help is: the command's own where one was named.
Verdict usage_error(const std::string& message, std::string_view command) {
  say(stderr, "%s", message.c_str());
  if (command.empty()) {
    std::fputs("Try 'veltis21-lib --help'.\n", stderr);
  } else {
    std::fprintf(stderr, "Try 'veltis21-lib %.*s --help'.\n", static_cast<int>(command.size()), command.data());
  }
  return Verdict::failed;
}
