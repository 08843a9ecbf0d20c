#include "tools/cli/say.h"

#include <cstdarg>

void say(std::FILE* to, const char* format, ...) {
  std::fputs("veltis21-lib: ", to);
  va_list values;
  va_start(values, format);
  std::vfprintf(to, format, values);
  va_end(values);
  std::fputc('\n', to);
}
