#pragma once

#include <memory>

#include "base/code_page_437.h"
#include "screen/display.h"
#include "screen/output_buffer.h"

// Whether the terminal on standard output may be sent colours and cursor motion: not
// when TERM is unset, empty or "dumb" (an editor's shell buffer), nor when NO_COLOR is
// set and not empty.
bool terminal_takes_escapes(const char* term, const char* no_color);

// The character set of the terminal, by the locale: the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty decides; with none, UTF-8. A locale whose character
// set is UTF-8 gets UTF-8, one whose set is ISO 8859-1 gets that, and every other (C,
// POSIX, a locale that names no set or another one) gets ASCII.
TerminalCharset charset_for_locale(const char* lc_all, const char* lc_ctype, const char* lang);

// The terminal display when standard output is a terminal that takes escape sequences,
// the plain-text display otherwise. The terminal is never read from.
std::unique_ptr<Display> choose_display(OutputBuffer& out);
