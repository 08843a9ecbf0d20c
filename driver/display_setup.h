#pragma once

#include <memory>

#include "screen/display.h"
#include "screen/output_buffer.h"

// Whether the terminal on standard output may be sent colours and cursor motion: not
// when TERM is unset, empty or "dumb" (an editor's shell buffer), nor when NO_COLOR is
// set and not empty.
bool terminal_takes_escapes(const char* term, const char* no_color);

// The terminal display when standard output is a terminal that takes escape sequences,
// the plain-text display otherwise. The terminal is never read from.
std::unique_ptr<Display> choose_display(OutputBuffer& out);
