#pragma once

#include <optional>

#include "base/code_page_437.h"
#include "screen/display.h"
#include "driver/program_output.h"
#include "driver/run_environment.h"
#include "screen/output_buffer.h"
#include "screen/plain_text_display.h"
#include "screen/terminal_display.h"
#include "screen/text_console.h"

// The character set of the terminal, by the locale: the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty decides; with none, UTF-8. A locale whose character
// set is UTF-8 gets UTF-8, one whose set is ISO 8859-1 gets that, and every other (C,
// POSIX, a locale that names no set or another one) gets ASCII.
TerminalCharset charset_for_locale(const char* lc_all, const char* lc_ctype, const char* lang);

// The terminal display when standard output is a terminal that takes escape sequences
// (TERM set, not empty and not "dumb", and NO_COLOR unset or empty), in 24-bit colour
// where COLORTERM is "truecolor" or "24bit" and the locale's set is UTF-8 (not inside GNU
// screen or dvtm), in the 256-colour cube where TERM names 256 colours, in palette
// numbers elsewhere; the plain-text display otherwise, and the console over it. Standard output follows what was drawn.
// The terminal is never read from.
// Both displays have their place here, one of them made: the run asks nothing of an
// allocator.
struct DisplaySetup {
  DisplaySetup(OutputBuffer& out, ProgramOutput& output, const RunEnvironment& environment);
  DisplaySetup(const DisplaySetup&) = delete;
  DisplaySetup& operator=(const DisplaySetup&) = delete;

  std::optional<PlainTextDisplay> plain;
  std::optional<TerminalDisplay> terminal;
  Display& display;
  TextConsole console;
};
