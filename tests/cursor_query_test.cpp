/*
 * Checks how a cursor position is picked out of a terminal's raw reply bytes, and that a pipe
 * yields none.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "screen/cursor_query.h"

namespace {

TEST(CursorQueryReplies, Scan) {
  struct Case {
    const char* bytes;
    // Column first, though the reply gives the row first: ESC[12;5R becomes {5, 12}.
    std::optional<CellPosition> cursor;
    // Independent of the cursor: a complete ESC[?...c sets it even where no position was accepted.
    bool sentinel;
  } cases[] = {
      {"\033[12;5R\033[?1;2c", CellPosition{5, 12}, true},
      {"\033[12;5R", CellPosition{5, 12}, false},
      {"\033[?62;22c", std::nullopt, true},  // a terminal that ignores the cursor query
      {"\033[12;5", std::nullopt, false},    // cut short
      {"junk\033[3;80Rmore\033[?6c", CellPosition{80, 3}, true},
      {"\033[0;5R\033[?1c", std::nullopt, true},
      {"\033[;5R\033[5;R\033[a;bR", std::nullopt, false},
      {"\033[999999;1R", std::nullopt, false},
      {"\033[?1;2", std::nullopt, false},
  };
  for (const Case& c : cases) {
    QueryReplies r = scan_query_replies(c.bytes);
    // The + 1 keeps a leading ESC out of the failure message.
    EXPECT_EQ(r.cursor, c.cursor) << c.bytes + 1;
    EXPECT_EQ(r.sentinel_answered, c.sentinel) << c.bytes + 1;
  }
}

TEST(CursorQuery, NotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The write end is still open, so a read here would meet no end of file.
  EXPECT_EQ(query_cursor_position(fds[0], 100), std::nullopt);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
