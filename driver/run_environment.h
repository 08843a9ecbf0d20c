#pragma once

// The variables a run reads, found in one pass over the environment rather than a
// search of it for each: the locale's (LC_ALL, LC_CTYPE, LANG), the terminal's (TERM,
// NO_COLOR, COLORTERM) and the time zone (TZ). Null where unset.
struct RunEnvironment {
  const char* lc_all = nullptr;
  const char* lc_ctype = nullptr;
  const char* lang = nullptr;
  const char* term = nullptr;
  const char* no_color = nullptr;
  const char* colorterm = nullptr;
  const char* sty = nullptr;   // set inside GNU screen
  const char* tmux = nullptr;  // set inside tmux
  const char* tz = nullptr;
};

RunEnvironment read_run_environment(char** environment);
