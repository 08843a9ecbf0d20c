#include "driver/run_environment.h"

#include <cstring>

namespace {

struct Wanted {
  const char* name;  // with its "="
  const char* RunEnvironment::*value;
};

constexpr Wanted kWanted[] = {
    {"LC_ALL=", &RunEnvironment::lc_all}, {"LC_CTYPE=", &RunEnvironment::lc_ctype},
    {"LANG=", &RunEnvironment::lang},     {"TERM=", &RunEnvironment::term},
    {"NO_COLOR=", &RunEnvironment::no_color}, {"COLORTERM=", &RunEnvironment::colorterm},
    {"TZ=", &RunEnvironment::tz},
};

}  // namespace

// The first of a name wins, as getenv(3) finds it. Most entries are turned away by
// their first letter.
RunEnvironment read_run_environment(char** environment) {
  RunEnvironment found;
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const char* text = *entry;
    if (text[0] != 'L' && text[0] != 'T' && text[0] != 'N' && text[0] != 'C') continue;
    for (const Wanted& w : kWanted) {
      const size_t length = std::strlen(w.name);
      if (found.*w.value == nullptr && std::strncmp(text, w.name, length) == 0) {
        found.*w.value = text + length;
        break;
      }
    }
  }
  return found;
}
