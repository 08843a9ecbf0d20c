#pragma once

#include <memory>

#include "screen/display.h"
#include "screen/output_buffer.h"

enum class CursorQuery { skip, ask };

// The terminal display when standard output is a terminal, the plain-text display
// otherwise. With CursorQuery::ask the terminal is asked where its cursor stands.
std::unique_ptr<Display> choose_display(OutputBuffer& out, CursorQuery query);
