#include "driver/run_environment.h"

namespace {

// The value after name and "=" where entry starts so, else null.
const char* value_of(const char* entry, const char* name) {
  for (; *name != '\0'; ++entry, ++name)
    if (*entry != *name) return nullptr;
  return *entry == '=' ? entry + 1 : nullptr;
}

// Sets slot to entry's value for name, unless an earlier entry set it: the first of a
// name wins, as getenv(3) finds it.
void take(const char*& slot, const char* entry, const char* name) {
  if (slot == nullptr) slot = value_of(entry, name);
}

}  // namespace

// Each entry is told apart by its first letter, so most cost a comparison or two.
RunEnvironment read_run_environment(char** environment) {
  RunEnvironment found;
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const char* text = *entry;
    switch (text[0]) {
      case 'L':
        if (text[1] == 'C') {
          take(found.lc_all, text, "LC_ALL");
          take(found.lc_ctype, text, "LC_CTYPE");
        } else {
          take(found.lang, text, "LANG");
        }
        break;
      case 'T':
        take(found.term, text, "TERM");
        take(found.tz, text, "TZ");
        take(found.tmux, text, "TMUX");
        break;
      case 'S':
        take(found.sty, text, "STY");
        break;
      case 'N':
        take(found.no_color, text, "NO_COLOR");
        break;
      case 'C':
        take(found.colorterm, text, "COLORTERM");
        break;
      default:
        break;
    }
  }
  return found;
}
