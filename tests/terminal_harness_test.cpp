// The console and the usage screen on an emulated terminal: the program runs in a
// pseudo-terminal whose other side is libvterm, and the emulator's cells are compared
// with what the same console operations leave in the memory grid.
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/golden.h"

#include "driver/usage.h"
#include "tests/support/memory_display.h"
#include "screen/text_console.h"
#include "tests/support/console_script.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/screen_compare.h"

namespace {

// Gives two upper-case hex digits for each byte, so 0xDC becomes "DC"; an empty string stays
// empty. The digits follow "x=" in a script word, which lets control bytes and NUL travel inside a
// command-line argument.
std::string hex_of(const std::string& bytes) {
  std::string hex;
  char two[3];
  for (char c : bytes) {
    // Where char is signed, 0xDC would widen to a negative int and print as FFFFFFDC, of which the
    // three-byte buffer keeps only "FF".
    const auto b = static_cast<unsigned char>(c);
    std::snprintf(two, sizeof two, "%02X", b);
    hex += two;
  }
  return hex;
}

std::string rule() { return "x=" + hex_of(std::string(80, '\xDC')); }

// The same words are played on the memory grid and passed as arguments to the runner program;
// bells is how often the terminal must ring while they run.
struct Script {
  const char* name;
  std::vector<std::string> words;
  int bells;
};

// Every script first places the column with a carriage return: the console cannot know
// the column the terminal's cursor stands in, and draws there until it places one.
// Line feeds in colour are followed by a clear, as the quote screen's are: a row that a
// line feed reaches is painted as if scrolled in, and on the memory grid it is not
// unless it was.
std::vector<Script> scripts() {
  std::string new_line = "x=0D0A";
  std::vector<std::string> every_byte{"b=13", "wrap=0", "bg=5", "fg=143"};
  std::string row;
  for (int b = 0; b < 256; ++b) {
    // 10 and 13 would move the cursor instead of drawing, so 254 bytes remain: four rows of 60 and
    // a last one of 14, which b == 255 flushes. Byte 7 stays in and accounts for this script's one
    // bell.
    if (b != 10 && b != 13) row += static_cast<char>(b);
    if (row.size() == 60 || b == 255) {
      every_byte.insert(every_byte.end(), {"x=" + hex_of(row), new_line, "eol"});
      row.clear();
    }
  }
  std::vector<std::string> scroll{"b=13", "bg=4", "fg=14"};
  // With the one below, 45 line feeds: more than the 40 rows of the taller terminal, so it scrolls
  // from any start row. From row 1 of 40, 39 of them reach the bottom and 6 scroll.
  for (int i = 0; i < 44; ++i) scroll.insert(scroll.end(), {"b=10", "eol"});
  scroll.insert(scroll.end(), {"b=10", "t=end", "b=13", "eol"});
  return {
      {"frame",
       {"b=13", "wrap=0", "x=0A", "bg=1", "fg=3", rule(), new_line, "eol", new_line, "eol", "b=32", "fg=15",
        "t=Brevity is the soul of wit.", new_line, "eol", "fg=3", rule(), new_line, "eol",
        "t=" + std::string(44, ' ') + "VELTIS QUOTES, 2.1 by Orbanwick"},
       0},
      {"edges",
       {"b=13", "t=" + std::string(80, 'a'), "t=more", "wrap=0", "bg=2", "t=" + std::string(80, 'b') + "cd",
        "x=0708", "t=Z", "x=0D", "t=W"},
       1},
      {"every_byte", every_byte, 1},
      {"scroll", scroll, 0},
      {"clear", {"t=junk", "cls", "bg=2", "fg=10", "t=top", "eol", "mv=80,1", "t=!"}, 0},
  };
}

// Puts a ~ in column 1 of each row on both sides, so that a row scrolled or cleared on one side
// only shows up in the comparison. This moves the terminal's cursor, so the caller places it
// afterwards.
void mark_rows(EmulatedTerminal& terminal, MemoryDisplay& memory) {
  for (int r = 1; r <= terminal.rows(); ++r) {
    terminal.place_cursor(1, r);
    terminal.feed("~");
    memory.cell({1, r}).glyph = '~';
  }
}

struct Geometry {
  int columns, rows;
};

// GoogleTest finds these overloads by argument-dependent lookup and prints a readable parameter
// instead of the raw bytes of the struct.
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }
void PrintTo(const Geometry& g, std::ostream* os) { *os << g.columns << "x" << g.rows; }

using ConsoleCase = std::tuple<Script, Geometry, int /*start row: 0 top, 1 middle, 2 bottom*/>;

class ConsoleOnTerminal : public ::testing::TestWithParam<ConsoleCase> {};

// Plays the script twice, in this process on the memory grid and through the runner program on the
// emulated terminal, then compares the two screens. Both sides need the same marks and start
// cursor, or a difference would not come from the drawing.
TEST_P(ConsoleOnTerminal, MatchesTheMemoryGrid) {
  const auto& [script, geometry, where] = GetParam();
  // The middle of 25 rows is 12 and of 40 is 20. Only there does the cursor start away from column
  // 1, so that a leading carriage return has a distance to cover.
  const int start_row = where == 0 ? 1 : where == 1 ? geometry.rows / 2 : geometry.rows;
  const int start_column = where == 1 ? 7 : 1;
  EmulatedTerminal terminal(geometry.columns, geometry.rows);
  // The grid stops at 80 columns, so on the 120-column terminal it stands for the left 80 only.
  MemoryDisplay memory({std::min(geometry.columns, 80), geometry.rows}, {start_column, start_row},
                       kTerminalDefaults);
  mark_rows(terminal, memory);
  terminal.place_cursor(start_column, start_row);

  TextConsole console(memory);
  std::string error;
  ASSERT_TRUE(play_console_script(console, script.words, error)) << error;

  std::vector<std::string> argv{VELTIS_CONSOLE_SCRIPT_RUNNER};
  argv.insert(argv.end(), script.words.begin(), script.words.end());
  TerminalRunResult run = terminal.run(argv);

  ASSERT_FALSE(run.timed_out);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.leftover, "") << "the terminal was asked something";
  EXPECT_TRUE(only_own_controls(run.sent, script.bells));
  EXPECT_EQ(terminal.bells(), script.bells);
  expect_screen_matches(terminal, memory);
  expect_default_colours_after(terminal);
}

// Builds names such as scroll_80x25_bottom. GoogleTest wants each name unique and made of letters,
// digits and underscores, so a new script's name must keep to that.
std::string console_case_name(const ::testing::TestParamInfo<ConsoleCase>& info) {
  static const char* kWhere[] = {"top", "middle", "bottom"};
  const Script& script = std::get<0>(info.param);
  const Geometry& geometry = std::get<1>(info.param);
  return std::string(script.name) + "_" + std::to_string(geometry.columns) + "x" +
         std::to_string(geometry.rows) + "_" + kWhere[std::get<2>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Harness, ConsoleOnTerminal,
                         ::testing::Combine(::testing::ValuesIn(scripts()),
                                            ::testing::Values(Geometry{80, 25}, Geometry{120, 40}),
                                            ::testing::Values(0, 1, 2)),
                         console_case_name);

class UsageOnTerminal : public ::testing::TestWithParam<std::tuple<Geometry, int>> {};

// Runs the program without arguments over old text and expects the golden usage from row 1 down,
// whatever row the cursor started in. Row r is compared with line r, so the text must stay shorter
// than the 25 rows of the smaller terminal, or it would scroll.
TEST_P(UsageOnTerminal, ClearsTheScreenAndShowsTheText) {
  const auto& [geometry, start_row] = GetParam();
  EmulatedTerminal terminal(geometry.columns, geometry.rows);
  terminal.feed("old text that the clear removes");
  terminal.place_cursor(1, start_row);
  TerminalRunResult run = terminal.run({VELTIS_PROGRAM});
  ASSERT_FALSE(run.timed_out);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.leftover, "");

  std::vector<std::string> lines;
  std::string usage(golden_usage()), line;
  // Only a newline completes a line; text after the last one would not be checked.
  for (char ch : usage) {
    if (ch == '\n') {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  for (int r = 1; r <= geometry.rows; ++r) {
    // Rows below the text must be empty.
    std::string want = r <= static_cast<int>(lines.size()) ? lines[static_cast<size_t>(r - 1)] : "";
    EXPECT_EQ(terminal.row_text(r), want) << "row " << r;
    EXPECT_EQ(terminal.foreground(2, r), kDefaultColour);
    EXPECT_EQ(terminal.background(2, r), kDefaultColour);
  }
  // The last newline leaves the cursor at the start of the row below the text: 20 lines would give
  // row 21.
  EXPECT_EQ(terminal.cursor_row(), static_cast<int>(lines.size()) + 1);
  EXPECT_EQ(terminal.cursor_column(), 1);
}

// Row 25 is the bottom of the smaller terminal but lies inside the 40-row one.
INSTANTIATE_TEST_SUITE_P(Harness, UsageOnTerminal,
                         ::testing::Combine(::testing::Values(Geometry{80, 25}, Geometry{120, 40}),
                                            ::testing::Values(1, 12, 25)));

}  // namespace
