#pragma once

#include <optional>
#include <string_view>

#include "screen/display.h"

// Asks the terminal on tty_fd where its cursor stands (ESC [ 6 n), with the
// device-attributes query (ESC [ c) sent after it as a sentinel that every terminal
// answers. Waits at most wait_ms in all. Empty when input was already waiting (typed
// ahead, which must not be eaten), when the terminal gave no usable answer in time,
// or when tty_fd is not a terminal. The terminal's mode is put back on every path.
std::optional<CellPosition> query_cursor_position(int tty_fd, int wait_ms);

// What a terminal sent back, so far: the cursor report, if one has come whole, and
// whether the sentinel's answer has ended, after which nothing more is coming.
struct QueryReplies {
  std::optional<CellPosition> cursor;
  bool sentinel_answered = false;
};

// Scans bytes for ESC [ row ; column R and for the end of ESC [ ? ... c. Bytes that
// belong to neither are skipped.
QueryReplies scan_query_replies(std::string_view bytes);
