#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/terminal_display.h"
#include "screen/text_console.h"
#include "tests/support/console_script.h"
#include "tests/support/pipe_capture.h"

namespace {

const std::string kRowOfSpaces(80, ' ');

struct BytesCase {
  const char* name;
  int columns;  // of the terminal; the window is at most 80
  std::vector<std::string> script;
  std::string bytes;
};

// The bytes themselves, which an emulator's cells cannot show: motion is relative,
// attributes are sent only when they change, rows are painted with spaces and never
// erased, a scrolled-in row is painted once, and the end resets the colours.
TEST(TerminalDisplay, SendsRelativeMotionAndOnlyWhatChanges) {
  const BytesCase cases[] = {
      {"glyphs_go_where_the_cursor_stands", 80, {"t=ab", "b=13", "t=c"}, "\033[39;49;25mab\rc"},
      {"pen_changes_only",
       80,
       {"b=13", "t=a", "bg=1", "t=b", "fg=11", "t=c", "fg=139", "t=d"},
       "\r\033[39;49;25ma\033[44mb\033[96mc\033[5md\033[0m"},
      {"moves_right_left_and_up",
       80,
       {"b=13", "mv=5,25", "t=x", "b=8", "b=8", "t=y", "mv=5,23", "t=z"},
       "\r\033[4C\033[39;49;25mx\033[2Dy\033[2Az"},
      {"a_row_is_painted_with_spaces",
       80,
       {"b=13", "bg=1", "eol", "t=x"},
       "\r\033[39;44;25m" + kRowOfSpaces + "\rx\033[0m"},
      {"a_line_feed_moves_down_with_ind", 80, {"b=13", "t=a", "b=10", "t=b"}, "\r\033[39;49;25ma\033Db"},
      {"scrolled_in_row_painted_once",
       80,
       {"b=13", "bg=4", "x=0D0A", "eol"},
       "\r\033D\033[39;41;25m" + kRowOfSpaces + "\r\033[0m"},
      {"scrolled_in_row_painted_before_drawing",
       100,
       {"b=13", "bg=4", "x=0A", "t=y"},
       "\r\033[39;49;25m\033D\033[41m" + kRowOfSpaces + "\ry\033[0m"},
      {"last_column_then_carriage_return",
       80,
       {"b=13", "wrap=0", "t=" + std::string(80, 'w') + "v"},
       "\r\033[39;49;25m" + std::string(80, 'w') + "\rv"},
      {"nothing_drawn_sends_nothing", 80, {}, ""},
  };
  for (const BytesCase& c : cases) {
    PipeCapture pipe;
    OutputBuffer out(pipe.write_end());
    TerminalDisplay display(out, {c.columns, 25}, 80);
    TextConsole console(display);
    std::string error;
    ASSERT_TRUE(play_console_script(console, c.script, error)) << c.name << ": " << error;
    display.flush();
    out.flush();
    EXPECT_EQ(pipe.drain(), c.bytes) << c.name;
  }
}

}  // namespace
