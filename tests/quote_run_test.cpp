// The whole program: a quotation framed on an emulated terminal, as plain text, and
// every way a run can fail.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/narrow.h"
#include "driver/invocation.h"
#include "driver/quote_run.h"
#include "tests/support/memory_display.h"
#include "screen/quote_layout.h"
#include "screen/quote_screen.h"
#include "screen/text_console.h"
#include "tests/support/fixed_clocks.h"
#include "tests/support/library_fixture.h"
#include "tests/support/run_conditions.h"
#include "tests/support/process.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/screen_compare.h"
#include "tests/support/shown_words.h"
#include "tests/support/toolkit_run.h"

namespace {

using namespace std::literals;

constexpr int kBlue = 4, kCyan = 6, kBrightWhite = 15;  // ANSI palette indexes

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Body {
  const char* name;
  std::string header;  // 8 bytes of header text
  std::string bytes;
  int bells = 0;
};

// Test names say which case failed; the default printer would dump the bytes.
void PrintTo(const Body& b, std::ostream* os) { *os << b.name; }

Body body(const char* name, std::string bytes, int bells = 0, int number = 1) {
  std::string header = std::to_string(number) + " " + std::to_string(bytes.size());
  header.resize(8, ' ');
  return {name, header, std::move(bytes), bells};
}

std::vector<Body> bodies() {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  return {
      body("one_line", "Brevity is the soul of wit."),
      body("attribution", "The pen is mightier than the sword.\n\t\t-- Edward Bulwer-Lytton"),
      body("tabs", "\tTabbed\ttext\t."),
      body("first_line_past_79", std::string(85, 'a') + "bcdef"),
      body("tab_in_column_75", std::string(73, 't') + "\tend"),
      body("bell_backspace_return", "ring\a back\bX carriage\rCR", 1),
      body("escape_byte", "esc \x1B[31m is no colour"),
      body("ends_with_line_feed", "last line\n"),
      body("length_zero", ""),
      {"length_negative", "1 -5    ", "never read", 0},
      body("every_byte", every_byte, 1),
      body("number_16384", "Well begun is half done.\n\t-- Aristotle", 0, 16384),
      body("many_empty_lines", "a" + std::string(40, '\n') + "b"),
  };
}

Body body_named(std::string_view name) {
  for (const Body& b : bodies())
    if (b.name == name) return b;
  ADD_FAILURE() << "no body " << name;
  return {};
}

struct Start {
  std::string name;
  int columns, rows;
  int column, row;  // where the cursor stands; row 0 for the bottom
  bool answers = true;
};

void PrintTo(const Start& s, std::ostream* os) { *os << s.name; }

Start start(int columns, int rows, int column, int row) {
  const char* where = row == 1 ? "top" : row == 0 ? "bottom" : "middle";
  return {std::to_string(columns) + "x" + std::to_string(rows) + "_" + where + "_column_" + std::to_string(column),
          columns, rows, column, row};
}

// Starts at the top, the middle and the bottom row, at columns 1, 7 and 30, on terminals
// from 20 to 120 columns wide.
std::vector<Start> starts() {
  std::vector<Start> all;
  const std::pair<int, int> sizes[] = {{80, 25}, {120, 40}, {60, 20}, {40, 20}, {20, 12}};
  for (const auto& [columns, rows] : sizes)
    for (int row : {1, rows / 2, 0})
      for (int column : {1, 7, 30})
        if (column <= columns) all.push_back(start(columns, rows, column, row));
  Start silent = start(80, 25, 1, 5);
  silent.name = "silent";
  silent.answers = false;
  all.push_back(silent);
  return all;
}

// Where the number line reaches the window's edge.
std::vector<Start> edge_starts() {
  return {start(80, 25, 60, 10), start(80, 25, 75, 10), start(80, 25, 75, 0),
          start(120, 40, 60, 20), start(120, 40, 75, 20), start(120, 40, 115, 0)};
}

using RunCase = std::tuple<Body, Start, bool>;

class QuoteOnTerminal : public ::testing::TestWithParam<RunCase> {};

// Two paths of the product compared, which is the point here: the picture drawn without
// asking the terminal anything equals the one the console's rules draw from where the
// cursor really stood. What those rules draw is pinned apart from them, body by body, in
// GoldenScreens.
TEST_P(QuoteOnTerminal, AsTheConsoleDraws) {
  const auto& [b, start, show_number] = GetParam();
  TempDir dir;
  dir.write("lib.quo", record(b.header, b.bytes));
  dir.write("lib.idx", offsets({0}));

  const int row = start.row == 0 ? start.rows : start.row;
  EmulatedTerminal terminal(start.columns, start.rows);
  MemoryDisplay memory({start.columns, start.rows}, {start.column, row}, kTerminalDefaults);
  // Earlier output on the screen, which the picture must leave where it does not draw.
  const std::string earlier = "$ earlier";
  for (int r = 1; r <= start.rows; ++r) {
    terminal.place_cursor(1, r);
    terminal.feed(earlier);
    for (size_t c = 0; c < earlier.size(); ++c)
      memory.cell({static_cast<int>(c) + 1, r}).glyph = static_cast<uint8_t>(earlier[c]);
  }
  terminal.place_cursor(start.column, row);
  draw_expected_run(memory, dir.path("lib.quo"), show_number);

  std::vector<std::string> argv{VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")};
  if (show_number) argv.push_back("-N");
  TerminalRunSettings settings;
  settings.answer_queries = start.answers;
  TerminalRunResult run = terminal.run(argv, settings);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.leftover, "") << "the terminal was asked something";
  EXPECT_TRUE(run.echo_after && run.canonical_after) << "the terminal's mode changed";
  EXPECT_TRUE(only_own_controls(run.sent, b.bells));
  EXPECT_TRUE(only_relative_motion(run.sent));
  EXPECT_EQ(terminal.bells(), b.bells);
  expect_screen_matches(terminal, memory);

  expect_default_colours_after(terminal);
}

std::string run_case_name(const ::testing::TestParamInfo<RunCase>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name +
         (std::get<2>(info.param) ? "_numbered" : "");
}

INSTANTIATE_TEST_SUITE_P(Bodies, QuoteOnTerminal,
                         ::testing::Combine(::testing::ValuesIn(bodies()),
                                            ::testing::Values(start(80, 25, 1, 12)), ::testing::Bool()),
                         run_case_name);

INSTANTIATE_TEST_SUITE_P(Starts, QuoteOnTerminal,
                         ::testing::Combine(::testing::Values(body_named("attribution"),
                                                              body_named("ends_with_line_feed")),
                                            ::testing::ValuesIn(starts()), ::testing::Bool()),
                         run_case_name);

INSTANTIATE_TEST_SUITE_P(NumberLineAtTheEdge, QuoteOnTerminal,
                         ::testing::Combine(::testing::Values(body_named("attribution"),
                                                              body_named("number_16384")),
                                            ::testing::ValuesIn(edge_starts()), ::testing::Values(true)),
                         run_case_name);

// The picture itself, cell by cell, for an ordinary quotation.
TEST(QuotePicture, RowsColoursAndColumns) {
  for (bool show_number : {false, true}) {
    TempDir dir;
    write_single_record_library(dir, "Well done is better than well said.\n\t\t-- Benjamin Franklin");
    EmulatedTerminal terminal(80, 25);
    terminal.place_cursor(1, 3);
    terminal.feed("$ veltis21");
    terminal.place_cursor(1, 4);
    std::vector<std::string> argv{VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")};
    if (show_number) argv.push_back("anything");
    TerminalRunResult run = terminal.run(argv);
    ASSERT_EQ(run.status, 0);
    const int band = show_number ? 6 : 5;  // row 4 keeps what it had; the number line is row 5
    EXPECT_EQ(terminal.row_text(3), "$ veltis21");
    EXPECT_EQ(terminal.row_text(4), "");
    if (show_number) {
      EXPECT_EQ(terminal.row_text(5), " quote # 1");
      EXPECT_EQ(terminal.foreground(2, 5), kDefaultColour);
      EXPECT_EQ(terminal.background(2, 5), kDefaultColour);
    }
    const std::string rule = repeat("\u2584", 80);
    EXPECT_EQ(terminal.row_text(band), rule);
    EXPECT_EQ(terminal.row_text(band + 1), "");
    EXPECT_EQ(terminal.row_text(band + 2), " Well done is better than well said.");
    EXPECT_EQ(terminal.row_text(band + 3), std::string(16, ' ') + "-- Benjamin Franklin");
    EXPECT_EQ(terminal.row_text(band + 4), rule);
    EXPECT_EQ(terminal.row_text(band + 5), std::string(44, ' ') + "VELTIS QUOTES, 2.1 by Orbanwick");
    EXPECT_EQ(terminal.row_text(band + 6), "");
    for (int c = 1; c <= 80; ++c) {
      for (int r = band; r <= band + 5; ++r) EXPECT_EQ(terminal.background(c, r), kBlue) << c << "," << r;
      EXPECT_EQ(terminal.foreground(c, band), kCyan);
      EXPECT_EQ(terminal.foreground(c, band + 4), kCyan);
    }
    EXPECT_EQ(terminal.foreground(2, band + 2), kBrightWhite);
    EXPECT_EQ(terminal.foreground(17, band + 3), kBrightWhite);
    EXPECT_EQ(terminal.foreground(45, band + 5), kCyan);
    EXPECT_EQ(terminal.foreground(75, band + 5), kCyan);
    EXPECT_EQ(terminal.code_point(75, band + 5), uint32_t{'k'});
    EXPECT_EQ(terminal.cursor_row(), band + 6);
    EXPECT_EQ(terminal.cursor_column(), 1);
  }
}

TEST(QuotePicture, PlainTextWhenStandardOutputIsNoTerminal) {
  TempDir dir;
  write_single_record_library(dir, "caf\x82\n\tend");
  ProcessResult r = run_process({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx"), "-N"});
  EXPECT_EQ(r.status, 0);
  const std::string rule = repeat("\u2584", 80);
  EXPECT_EQ(r.out, "\n quote # 1\n" + rule + "\n\n caf\u00e9\n        end\n" + rule + "\n" + std::string(44, ' ') +
                       "VELTIS QUOTES, 2.1 by Orbanwick\n");
}

// The longest body of empty lines there can be: every one is a line end, after the
// first row and before the lower rule, both to a pipe and on a terminal.
TEST(QuotePicture, BodyOfEmptyLines) {
  TempDir dir;
  const std::string body = "x" + std::string(32766, '\n');
  write_single_record_library(dir, body);
  const ProcessResult r = run_process({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")});
  EXPECT_EQ(r.status, 0);
  const std::string rule = repeat("\u2584", 80);
  EXPECT_EQ(r.out, "\n" + rule + "\n\n x" + std::string(32766, '\n') + "\n" + rule + "\n" + std::string(44, ' ') +
                       "VELTIS QUOTES, 2.1 by Orbanwick\n");
  EmulatedTerminal terminal(80, 25);
  const TerminalRunResult run = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")});
  ASSERT_EQ(run.status, 0);
  // The screen's rows: the empty band rows, the lower rule, the credit, the cursor's.
  for (int row = 1; row <= 22; ++row) {
    EXPECT_EQ(terminal.row_text(row), "") << row;
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(terminal.background(c, row), kBlue) << c << "," << row;
  }
  EXPECT_EQ(terminal.row_text(23), rule);
  EXPECT_EQ(terminal.row_text(24), std::string(44, ' ') + "VELTIS QUOTES, 2.1 by Orbanwick");
  EXPECT_EQ(terminal.cursor_row(), 25);
}

// Where the terminal takes no escape sequences, or the user asked for no colour, the
// terminal gets the same plain text as a pipe, with the tty's own CR LF line ends.
TEST(QuotePicture, PlainTextOnTerminalsWithoutColour) {
  TempDir dir;
  write_single_record_library(dir, "Plain as day.\n\t-- us");
  const std::vector<std::string> argv{VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx"), "-N"};
  const std::string plain = run_process(argv).out;
  ASSERT_NE(plain.find("Plain as day."), std::string::npos);
  std::string on_tty;
  for (char c : plain) on_tty += c == '\n' ? "\r\n" : std::string(1, c);
  const std::vector<std::string> environments[] = {{"TERM=dumb"}, {"TERM"}, {"TERM="}, {"NO_COLOR=1"}};
  for (const std::vector<std::string>& environment : environments) {
    EmulatedTerminal terminal(80, 25);
    TerminalRunSettings settings;
    settings.environment = environment;
    TerminalRunResult run = terminal.run(argv, settings);
    EXPECT_EQ(run.status, 0) << environment[0];
    EXPECT_EQ(run.sent.find('\033'), std::string::npos) << environment[0];
    EXPECT_EQ(run.sent, on_tty) << environment[0];
  }
  // An empty NO_COLOR asks for nothing.
  EmulatedTerminal terminal(80, 25);
  TerminalRunSettings settings;
  settings.environment = {"NO_COLOR="};
  EXPECT_NE(terminal.run(argv, settings).sent.find("\033["), std::string::npos);
}

// On a terminal whose locale is not UTF-8 the glyphs are sent as ISO 8859-1 or ASCII,
// so that no library byte reaches an 8-bit terminal as a C1 control (0x80-0x9F).
TEST(QuotePicture, TerminalsThatAreNotUtf8) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b)
    if (b != 7 && b != 8 && b != 10 && b != 13) every_byte += static_cast<char>(b);
  TempDir dir;
  write_single_record_library(dir, every_byte);
  struct Case {
    const char* locale;
    uint8_t lowest_forbidden, highest_forbidden;
  } cases[] = {{"LANG=C", 0x80, 0xFF}, {"LC_ALL=en_US.ISO-8859-1", 0x80, 0x9F}, {"LANG=POSIX", 0x80, 0xFF}};
  for (const Case& c : cases) {
    EmulatedTerminal terminal(80, 25);
    TerminalRunSettings settings;
    settings.environment = {c.locale};
    TerminalRunResult run = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, settings);
    EXPECT_EQ(run.status, 0) << c.locale;
    size_t forbidden = 0;
    for (char ch : run.sent) {
      const auto b = static_cast<uint8_t>(ch);
      forbidden += b >= c.lowest_forbidden && b <= c.highest_forbidden;
    }
    EXPECT_EQ(forbidden, 0u) << c.locale;
    // The rules are cells of their colour: spaces in reverse video, cyan on blue.
    EXPECT_NE(run.sent.find("7m" + std::string(80, ' ')), std::string::npos) << c.locale;
    EXPECT_EQ(terminal.row_text(2), "") << c.locale;
    for (int column = 1; column <= 80; ++column) {
      EXPECT_TRUE(terminal.attributes(column, 2).reverse) << c.locale << ", column " << column;
      EXPECT_EQ(terminal.foreground(column, 2), kCyan) << c.locale << ", column " << column;
    }
    // Without colours the plain picture takes the same stand-ins, and '=' for the rules.
    TerminalRunSettings plain = settings;
    plain.environment.push_back("TERM=dumb");
    EmulatedTerminal plain_terminal(80, 25);
    TerminalRunResult plain_run =
        plain_terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, plain);
    EXPECT_EQ(plain_run.status, 0) << c.locale;
    forbidden = 0;
    for (char ch : plain_run.sent) {
      const auto b = static_cast<uint8_t>(ch);
      forbidden += b >= c.lowest_forbidden && b <= c.highest_forbidden;
    }
    EXPECT_EQ(forbidden, 0u) << c.locale << ", plain";
    EXPECT_EQ(plain_terminal.row_text(2), std::string(80, '=')) << c.locale << ", plain";
  }
}

// The program never reads the terminal nor changes its mode: keys typed ahead stay for
// the shell, and as a background job it draws without being stopped.
TEST(QuotePicture, NeverReadsNorChangesTheTerminal) {
  TempDir dir;
  write_single_record_library(dir, "Silence is golden.");
  for (bool background : {false, true}) {
    EmulatedTerminal terminal(80, 25);
    terminal.place_cursor(1, 3);
    TerminalRunSettings settings;
    settings.typed_ahead = "ls -l";
    settings.background_job = background;
    TerminalRunResult run = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, settings);
    ASSERT_FALSE(run.timed_out) << background;
    EXPECT_EQ(run.status, 0) << background;
    EXPECT_EQ(run.leftover, "ls -l") << background;
    EXPECT_TRUE(run.echo_after && run.canonical_after) << background;
    // The tty echoed the typed keys at row 3 before the program started.
    EXPECT_EQ(terminal.row_text(6), " Silence is golden.") << background;
    EXPECT_EQ(terminal.background(80, 6), kBlue) << background;
  }
}

std::string without_blanks(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n') kept += c;
  return kept;
}

const std::string kFranklin =
    "Early to bed and early to rise, makes a man healthy, wealthy and wise.\n"
    "\t\t-- Benjamin Franklin, in his almanac of the year 1735";

// Below 80 columns the band is as wide as the terminal, in colour and in the plain
// picture alike: rules across the width, every band row blue, rows folded at their
// spaces so that every word that fits a row stays whole, the credit whole, folded at its
// spaces, and nothing drawn past the band.
// One column is drawn on the memory grid below: libvterm keeps a wrap pending after a
// carriage return that cannot move the cursor, so it shows every other row empty.
class EveryNarrowWidth : public testing::TestWithParam<int> {};

TEST_P(EveryNarrowWidth, FoldsAtSpacesInColourAndPlain) {
  TempDir dir;
  write_single_record_library(dir, kFranklin);
  const std::vector<std::string> body_words = shown_words(kFranklin), credit_words = shown_words(std::string(kCredit));
  const int width = GetParam();
  for (bool plain : {false, true}) {
    {
      SCOPED_TRACE((plain ? "plain, width " : "colour, width ") + std::to_string(width));
      // Tall enough for a column of one glyph a row.
      constexpr int kRows = 250;
      EmulatedTerminal terminal(width, kRows);
      terminal.place_cursor(1, 2);
      TerminalRunSettings settings;
      if (plain) settings.environment = {"TERM=dumb"};
      TerminalRunResult run = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, settings);
      ASSERT_EQ(run.status, 0);
      EXPECT_EQ(run.sent.find('\033') == std::string::npos, plain);
      const int band = 3;
      const std::string rule = repeat("\u2584", width);
      ASSERT_EQ(terminal.row_text(band), rule);
      EXPECT_EQ(terminal.row_text(band + 1), "");
      int lower = band + 2;
      std::string text;
      for (; lower < kRows && terminal.row_text(lower) != rule; ++lower) text += terminal.row_text(lower) + "\n";
      ASSERT_LT(lower, kRows) << "no lower rule";
      std::string credit;
      int last = lower + 1;
      for (; terminal.row_text(last) != ""; ++last) credit += terminal.row_text(last) + "\n";
      EXPECT_EQ(terminal.row_text(last + 1), "");
      // Every word of the body is at most 9 characters, and the credit's too: from 10
      // columns on (the text's first rows keep their one-column indent) none is broken.
      if (width >= 10) {
        EXPECT_EQ(shown_words(text), body_words) << text;
        EXPECT_EQ(shown_words(credit), credit_words) << credit;
      } else {
        EXPECT_EQ(without_blanks(text), without_blanks(kFranklin)) << text;
        EXPECT_EQ(without_blanks(credit), without_blanks(std::string(kCredit))) << credit;
      }
      if (plain) continue;
      for (int r = band; r < last; ++r)
        for (int c = 1; c <= width; ++c) ASSERT_EQ(terminal.background(c, r), kBlue) << c << "," << r;
      for (int c = 1; c <= width; ++c) EXPECT_EQ(terminal.foreground(c, band), kCyan) << c;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(QuotePicture, EveryNarrowWidth, testing::Range(2, 80));

TEST(QuotePicture, OneColumn) {
  TempDir dir;
  write_single_record_library(dir, kFranklin);
  MemoryDisplay memory({1, 300}, {1, 1}, kTerminalDefaults);
  draw_expected_run(memory, dir.path("lib.quo"), false);
  std::vector<std::string> rows;
  for (int r = 1; r <= 300; ++r) rows.push_back(memory.row_glyphs(r));
  const auto rule = std::find(rows.begin(), rows.end(), "\xDC");
  ASSERT_NE(rule, rows.end());
  const auto lower = std::find(rule + 1, rows.end(), "\xDC");
  ASSERT_NE(lower, rows.end());
  std::string text, credit;
  for (auto r = rule + 1; r != lower; ++r) text += *r;
  for (auto r = lower + 1; r != rows.end(); ++r) credit += *r;
  EXPECT_EQ(without_blanks(text), without_blanks(kFranklin));
  EXPECT_EQ(without_blanks(credit), without_blanks(std::string(kCredit)));
  for (auto r = rule; r != lower + 1 + static_cast<long>(without_blanks(std::string(kCredit)).size()); ++r)
    EXPECT_EQ(memory.cell({1, narrow<int>(r - rows.begin()) + 1}).attribute.code & 0x70, 0x10)
        << "row " << r - rows.begin() + 1;
}

// The layout itself, pinned for two widths: text rows folded at spaces and keeping the
// one-column indent of the first line, an indentation of at most half the row repeated,
// one wider dropped where the text it starts does not fit a row, and the credit folded
// at its spaces.
TEST(QuotePicture, NarrowPicturesWhole) {
  TempDir dir;
  write_single_record_library(dir, kFranklin);
  const std::pair<int, std::vector<std::string>> pictures[] = {
      {40,
       {"", repeat("\u2584", 40), "", " Early to bed and early to rise, makes a", " man healthy, wealthy and wise.",
        "                -- Benjamin Franklin, in", "                his almanac of the year", "                1735",
        repeat("\u2584", 40), "    VELTIS QUOTES, 2.1 by Orbanwick", ""}},
      {20,
       {"", repeat("\u2584", 20), "", " Early to bed and", " early to rise,", " makes a man", " healthy, wealthy",
        " and wise.", "-- Benjamin", "Franklin, in his", "almanac of the year", "1735",
        repeat("\u2584", 20), "VELTIS QUOTES, 2.1", "by Orbanwick", ""}},
  };
  for (const auto& [width, rows] : pictures) {
    EmulatedTerminal terminal(width, 30);
    terminal.place_cursor(1, 2);
    TerminalRunResult run = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")});
    ASSERT_EQ(run.status, 0) << width;
    for (size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(terminal.row_text(2 + static_cast<int>(i)), rows[i]) << width << ", row " << 2 + i;
  }
}

// 24-bit colour only where the terminal says it takes it and the locale is UTF-8, and
// not inside GNU screen or dvtm, which pass COLORTERM on but misread 38;2 (tmux, whose
// TERM is screen... too, takes it); else the 256-colour cube where TERM names 256
// colours; the palette elsewhere, and no colour at all where there is none. A 24-bit or
// cube colour comes first in its sequence, the reset before it in one of its own, as
// mlterm needs.
TEST(QuotePicture, ColoursByWhatTheTerminalSays) {
  TempDir dir;
  write_single_record_library(dir, "Short.");
  const std::string rgb = "\033[0m\033[38;2;0;170;170;48;2;0;0;170m", cube = "\033[0m\033[38;5;37;48;5;19m",
                    palette = "\033[0;36;44m";
  const struct {
    std::vector<std::string> environment;
    std::string pen;  // the first colours sent, or "" for none
  } cases[] = {
      {{}, palette},
      {{"TERM=linux"}, palette},
      {{"COLORTERM=truecolor"}, rgb},
      {{"COLORTERM=24bit"}, rgb},
      {{"COLORTERM=yes"}, palette},
      {{"COLORTERM=truecolor", "LANG=fr_FR.ISO-8859-1"}, "\033[0;36;44;7m"},
      {{"COLORTERM=truecolor", "NO_COLOR=1"}, ""},
      {{"TERM=xterm-256color", "NO_COLOR=1"}, ""},
      {{"TERM=dumb"}, ""},
      {{"COLORTERM=truecolor", "STY=4242.pts-1.host"}, palette},
      {{"COLORTERM=truecolor", "TERM=screen"}, palette},
      {{"COLORTERM=truecolor", "TERM=dvtm"}, palette},
      {{"TERM=xterm-256color"}, cube},
      {{"COLORTERM=truecolor", "TERM=xterm-256color"}, rgb},
      {{"TERM=xterm-256color", "LANG=fr_FR.ISO-8859-1"}, "\033[0m\033[38;5;37;48;5;19;7m"},
      {{"COLORTERM=truecolor", "TERM=screen-256color"}, cube},
      {{"COLORTERM=truecolor", "TERM=screen.xterm-256color", "STY=4242.pts-1.host"}, cube},
      {{"COLORTERM=truecolor", "TERM=dvtm-256color"}, cube},
      {{"COLORTERM=truecolor", "TERM=screen-256color", "TMUX=/tmp/tmux-0/default,99,0"}, rgb},
      {{"COLORTERM=truecolor", "TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,99,0"}, rgb},
  };
  for (const auto& c : cases) {
    EmulatedTerminal terminal(80, 25);
    TerminalRunSettings settings;
    settings.environment = c.environment;
    const TerminalRunResult run = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, settings);
    ASSERT_EQ(run.status, 0);
    const size_t first = run.sent.find("\033[");
    // The first colours: up to the "m" that ends them, where a reset of its own comes first.
    size_t end = first == std::string::npos ? first : run.sent.find('m', first);
    if (end != std::string::npos && run.sent.compare(first, 4, "\033[0m") == 0) end = run.sent.find('m', end + 1);
    const std::string pen = first == std::string::npos ? "" : run.sent.substr(first, end + 1 - first);
    std::string named;
    for (const std::string& e : c.environment) named += e + " ";
    EXPECT_EQ(pen, c.pen) << named;
  }
}

// The contrast of two colours as the web's accessibility guidelines define it, from
// their relative luminance: (lighter + 0.05) / (darker + 0.05).
double luminance(int32_t rgb) {
  double sum = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  for (int k = 0; k < 3; ++k) {
    const double c = ((rgb >> (16 - 8 * k)) & 0xFF) / 255.0;
    sum += weights[k] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double contrast(int32_t a, int32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A cell's colour as RGB: a 24-bit one as it is, an entry of the 256-colour cube
// (16-231) by the levels xterm gives it; -1 for the palette's 16 and the terminal's own,
// which its theme decides.
int32_t cell_rgb(const EmulatedTerminal& t, int column, int row, bool foreground) {
  const int colour = foreground ? t.foreground(column, row) : t.background(column, row);
  if (colour == kRgbColour) return t.rgb(column, row, foreground);
  if (colour < 16 || colour > 231) return -1;
  constexpr int32_t kLevels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  const int n = colour - 16;
  return (kLevels[n / 36] << 16) | (kLevels[n / 6 % 6] << 8) | kLevels[n % 6];
}

// Where the colours do not come from the terminal's theme, they can be read: the
// quotation's words at least 7 : 1 on the band, the credit and the rules at least
// 4.5 : 1.
TEST(QuotePicture, ColoursOfTheirOwnCanBeRead) {
  TempDir dir;
  write_single_record_library(dir, "Words of the quotation.");
  const std::vector<std::string> environments[] = {
      {"COLORTERM=truecolor"},
      {"TERM=xterm-256color"},
      {"TERM=screen-256color", "COLORTERM=truecolor", "STY=4242.pts-1.host"},
  };
  for (const auto& environment : environments) {
    SCOPED_TRACE(environment.front());
    EmulatedTerminal terminal(80, 25);
    TerminalRunSettings settings;
    settings.environment = environment;
    ASSERT_EQ(terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, settings).status, 0);
    int words = 0, others = 0;
    for (int row = 1; row <= terminal.rows(); ++row) {
      const bool quotation = terminal.row_text(row).find("Words of the quotation.") != std::string::npos;
      for (int column = 1; column <= terminal.columns(); ++column) {
        if (terminal.code_point(column, row) <= U' ') continue;
        const int32_t fg = cell_rgb(terminal, column, row, true), bg = cell_rgb(terminal, column, row, false);
        ASSERT_GE(fg, 0) << column << "," << row;
        ASSERT_GE(bg, 0) << column << "," << row;
        EXPECT_GE(contrast(fg, bg), quotation ? 7.0 : 4.5) << column << "," << row;
        ++(quotation ? words : others);
      }
    }
    EXPECT_EQ(words, 20);   // the letters and the stop
    EXPECT_GT(others, 80);  // two rules and the credit
  }
}

// A control byte right at the edge of a narrow band acts as on a terminal whose cursor
// waits past the last column: a backspace goes to the column before it, a carriage
// return to the row's start, a bell leaves the wait, and a tab's spaces are where the
// row folds. Nothing already drawn is lost.
TEST(QuotePicture, ControlBytesAtTheEdgeOfANarrowBand) {
  const std::string full = "abcdefghijklmnopqrs";  // after the indent, to column 20
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> rows;  // from the first text row
    int bells;
  } cases[] = {
      {"backspace", full + "\bX", {" abcdefghijklmnopqXs", repeat("\u2584", 20)}, 0},
      {"carriage_return", full + "\rY", {"Yabcdefghijklmnopqrs", repeat("\u2584", 20)}, 0},
      {"bell", full + "\aW", {" abcdefghijklmnopqrs", " W", repeat("\u2584", 20)}, 1},
      {"tab", full + "\tZ", {" abcdefghijklmnopqrs", " Z", repeat("\u2584", 20)}, 0},
      {"backspace_then_more", full + "\b\bXYZ", {" abcdefghijklmnopXYZ", repeat("\u2584", 20)}, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_single_record_library(dir, c.body);
    EmulatedTerminal terminal(20, 20);
    terminal.place_cursor(1, 2);
    TerminalRunResult run = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")});
    ASSERT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(terminal.bells(), c.bells) << c.name;
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(terminal.row_text(5 + static_cast<int>(i)), c.rows[i]) << c.name << ", row " << 5 + i;
  }
}

// Attributes that the shell left on (bold, italic, underline, reverse, strike-through)
// stay off the band's cells, at 80 columns and below; afterwards the colours are the
// terminal's own.
TEST(QuotePicture, BandCarriesOnlyItsOwnAttributes) {
  TempDir dir;
  write_single_record_library(dir, kFranklin);
  for (int width : {80, 40}) {
    EmulatedTerminal terminal(width, 30);
    terminal.place_cursor(1, 2);
    terminal.feed("\033[1;3;4;7;9m");
    TerminalRunResult run = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx"), "-N"});
    ASSERT_EQ(run.status, 0) << width;
    int band = 0;
    for (int r = 1; r <= 30 && band == 0; ++r)
      if (terminal.row_text(r) == repeat("\u2584", width)) band = r;
    ASSERT_NE(band, 0) << width;
    for (int r = band; terminal.row_text(r) != ""; ++r)
      for (int c = 1; c <= width; ++c) ASSERT_FALSE(terminal.attributes(c, r).any()) << width << ": " << c << "," << r;
    expect_default_colours_after(terminal);
  }
}

// GNU screen, with its default settings, erases in its own colours whatever the current
// background: the band must be painted, not erased, to show whole there. Screen keeps
// its picture on the emulator when it ends (ti@:te@: no alternate screen), and then
// scrolls it up a row or two with its last words, so the picture starts lower down.
TEST(QuotePicture, BandIsWholeUnderGnuScreen) {
  const std::string screen = "/usr/bin/screen";
  ASSERT_EQ(access(screen.c_str(), X_OK), 0) << "GNU screen is missing (scripts/test installs it)";
  TempDir dir;
  write_single_record_library(dir, "Short.\n\n\t-- a line with a tab");
  const std::string rc = dir.write("screenrc", "startup_message off\ntermcapinfo * ti@:te@\n");
  const std::string sockets = dir.path("sockets");
  ASSERT_EQ(mkdir(sockets.c_str(), 0700), 0);
  const std::string command = "printf '\\n\\n\\n\\n\\n'; " + std::string(VELTIS_PROGRAM) + " " + dir.path("lib.quo") +
                              " " + dir.path("lib.idx") + "; sleep 0.3";
  EmulatedTerminal terminal(80, 25);
  TerminalRunSettings settings;
  settings.environment = {"SCREENDIR=" + sockets, "HOME=" + dir.path("")};
  TerminalRunResult run = terminal.run({screen, "-c", rc, "/bin/sh", "-c", command}, settings);
  ASSERT_FALSE(run.timed_out);
  int band_top = 0;
  for (int r = 1; r <= 25 && band_top == 0; ++r)
    if (terminal.row_text(r) == repeat("\u2584", 80)) band_top = r;
  ASSERT_NE(band_top, 0) << "no rule on the screen";
  EXPECT_EQ(terminal.row_text(band_top + 2), " Short.");
  const int credit = band_top + 6;
  EXPECT_EQ(terminal.row_text(credit), std::string(44, ' ') + std::string(kCredit));
  for (int r = band_top; r <= credit; ++r) {
    int blue = 0;
    for (int c = 1; c <= 80; ++c) blue += terminal.background(c, r) == kBlue;
    EXPECT_EQ(blue, 80) << "row " << r << ": " << terminal.row_text(r);
  }
}

// A body shorter than its length: the body stops where the file ends, and the frame
// is still closed.
TEST(QuotePicture, BodyThatEndsEarlyStillClosesTheFrame) {
  TempDir dir;
  dir.write("short.quo", record("1 40    ", "cut"));
  LibraryFilesFixture files(dir.path("short.quo"), "");
  QuoteSource& source = files.source();
  HeaderRead read = source.read_header();
  MemoryDisplay memory({80, 25}, {1, 1}, kTerminalDefaults);
  TextConsole console(memory);
  EXPECT_FALSE(QuoteScreen(console).show(read.header, source, false));
  EXPECT_EQ(memory.row_glyphs(4), " cut" + std::string(76, ' '));
  EXPECT_EQ(memory.row_glyphs(5), std::string(80, '\xDC'));
  EXPECT_EQ(memory.cursor(), (CellPosition{76, 6}));
}

struct Failure {
  const char* name;
  std::string quote, index;
  std::string message;  // with the paths as {Q} and {I}
};

std::string with_paths(std::string message, const std::string& q, const std::string& i) {
  for (size_t at; (at = message.find("{Q}")) != std::string::npos;) message.replace(at, 3, q);
  for (size_t at; (at = message.find("{I}")) != std::string::npos;) message.replace(at, 3, i);
  return message;
}

std::vector<Failure> failures() {
  const std::string one = record("1 4     ", "body");
  return {
      {"offset_minus_one", one, offsets({0xFFFFFFFF}), "Error in fseek. Bad quote source file"},
      {"offset_minus_two", one, offsets({0xFFFFFFFE}), "Error in fseek. Bad quote source file"},
      {"offset_2_31_minus_1", one, offsets({0x7FFFFFFF}),
       "Damaged quote source file {Q}: a record offset lies at or past its end.\n"},
      {"index_of_one_byte", one, "\x00"s, "Damaged quote index file {I}: it holds no whole entry (fewer than 4 bytes).\n"},
      {"index_of_three_bytes", one, "\x00\x00\x00"s,
       "Damaged quote index file {I}: it holds no whole entry (fewer than 4 bytes).\n"},
      {"empty_index", one, "", "Damaged quote index file {I}: it holds no whole entry (fewer than 4 bytes).\n"},
      {"index_too_large", one, offsets({0}) + std::string(65536, '\0'),
       "Damaged quote index file {I}: it holds more than 16384 entries.\n"},
      {"offset_past_end", one, offsets({1000}),
       "Damaged quote source file {Q}: a record offset lies at or past its end.\n"},
      {"header_cut_by_line_feed", scrambled("1 ") + "\x0A" + scrambled("4    \nbody"), offsets({0}),
       "Damaged quote source file {Q}: a record header is cut short by a line feed.\n"},
      {"header_cut_by_end", scrambled("1 4"), offsets({0}),
       "Damaged quote source file {Q}: it ends inside a record header.\n"},
      {"header_without_numbers", record("one four", "body"), offsets({0}),
       "Damaged quote source file {Q}: a record header does not hold two numbers.\n"},
      {"body_past_end", record("1 5     ", "body"), offsets({0}),
       "Damaged quote source file {Q}: a record body runs past its end.\n"},
  };
}

TEST(QuoteRunFailures, ExactOutputAndStatusWithNothingDrawn) {
  for (const Failure& f : failures()) {
    TempDir dir;
    const std::string q = dir.write("lib.quo", f.quote), i = dir.write("lib.idx", f.index);
    const std::string message = with_paths(f.message, q, i);
    ProcessResult piped = run_process({VELTIS_PROGRAM, q, i, "-N"});
    EXPECT_EQ(piped.status, 255) << f.name;
    EXPECT_EQ(piped.out, message) << f.name;
    EXPECT_EQ(piped.err, "") << f.name << ": damage that no hint explains";

    EmulatedTerminal terminal(80, 25);
    terminal.place_cursor(1, 10);
    TerminalRunResult run = terminal.run({VELTIS_PROGRAM, q, i, "-N"});
    EXPECT_EQ(run.status, 255) << f.name;
    EXPECT_EQ(run.sent.find("\033["), std::string::npos) << f.name << ": something was drawn";
    std::string first_row = message.substr(0, message.find('\n')).substr(0, 80);
    while (!first_row.empty() && first_row.back() == ' ') first_row.pop_back();
    EXPECT_EQ(terminal.row_text(10), first_row) << f.name;
  }
}

// Damage beside a build's journal: a build that was replacing the pair was stopped, and
// standard error says what mends it, after the message as ever.
TEST(QuoteRunFailures, DamageBesideAStoppedBuildsJournal) {
  TempDir dir;
  const std::string q = dir.write("lib.quo", record("1 4 ", "One.")), i = dir.write("lib.idx", offsets({9999}));
  dir.write(".v21-journal", "a journal\n");
  const ProcessResult r = run_process({VELTIS_PROGRAM, q, i});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("Damaged quote source file"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "veltis21: " + dir.path(".v21-journal") +
                       ": a build that was replacing the library was stopped: 'veltis21-lib recover " + q + " " + i +
                       "' mends the pair\n");
}

// Files that were never a library, or names in the wrong order: the message and status
// as ever, and one line on standard error saying what the files look like.
TEST(QuoteRunFailures, HintsAtWhatTheFilesAre) {
  TempDir dir;
  const std::string text = dir.write("mine.txt", "One.\n%\nTwo.\n%\n");
  ASSERT_EQ(toolkit({"build", text, dir.path("mine.quo"), dir.path("mine.idx")}).status, 0);
  // A strfile index of two quotations: version 2, count, longest, shortest, flags, the
  // delimiter, then three offsets, all big-endian.
  std::string strfile_index = std::string("\0\0\0\2\0\0\0\2\0\0\0\5\0\0\0\5\0\0\0\0%\0\0\0", 24) +
                              std::string("\0\0\0\0\0\0\0\7\0\0\0\16", 12);
  const std::string dat = dir.write("mine.txt.dat", strfile_index);
  const std::string quo = dir.path("mine.quo"), idx = dir.path("mine.idx");
  const struct {
    std::vector<std::string> words;
    int status;
    std::string err;
  } cases[] = {
      {{idx, quo}, 255,
       "veltis21: the two names look swapped: the quote file (" + quo + ") comes first, then its index (" + idx + ")\n"},
      {{text, idx}, 255,
       "veltis21: " + text + " is a text of quotations, not a library: 'veltis21-lib build " + text +
           " OUT.quo OUT.idx' makes a library of it\n"},
      {{text, dat}, 255,
       "veltis21: " + dat + " is a strfile index, not a library's: 'veltis21-lib build " + text +
           " OUT.quo OUT.idx' makes a library of the text\n"},
      {{"-N", quo, idx}, 1,
       "veltis21: -N: No such file or directory\nveltis21: the word for the number goes after the two names: "
       "veltis21 QUOTES INDEX -N\n"},
      // "--" and "-" are no option a user meant: the reason alone.
      {{"--", quo, idx}, 1, "veltis21: --: No such file or directory\n"},
      {{"-", idx}, 1, "veltis21: -: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{VELTIS_PROGRAM};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    const ProcessResult r = run_process(argv);
    EXPECT_EQ(r.status, c.status) << c.words[0];
    EXPECT_EQ(r.err, c.err) << c.words[0];
    EXPECT_NE(r.out, "") << c.words[0] << ": the message on standard output stays";
  }
}

// An index that cannot be positioned: a FIFO, which opens without waiting for a writer.
TEST(QuoteRunFailures, IndexThatCannotBePositioned) {
  TempDir dir;
  write_single_record_library(dir, "text");
  const std::string fifo = dir.path("fifo.idx");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ProcessResult r = run_process({VELTIS_PROGRAM, dir.path("lib.quo"), fifo});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Error in fseek. Suspect bad index file.");
}

TEST(QuoteChoiceByClock, EveryEntryOfASmallLibraryIsReached) {
  TempDir dir;
  std::string quote, index;
  for (int n = 1; n <= 7; ++n) {
    index += offsets({narrow<uint32_t>(quote.size())});
    quote += record(std::to_string(n) + " 1     ", std::to_string(n));
  }
  dir.write("lib.quo", quote);
  dir.write("lib.idx", index);
  LibraryFilesFixture files(dir.path("lib.quo"), dir.path("lib.idx"));
  std::set<int> numbers;
  for (int32_t seconds = 1767268800; seconds < 1767268800 + 200; ++seconds) {
    FixedClocks clocks(seconds);
    QuotePicker picker(clocks);
    LibraryEntry choice = choose_quote(files.library(), picker);
    ASSERT_EQ(choice.outcome, LibraryEntry::Outcome::sound);
    EXPECT_EQ(choice.header.number, entry_for_seed(seconds, 7) + 1);
    numbers.insert(choice.header.number);
  }
  EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
}

// With the clocks frozen, runs agree, and choose the entry the seed gives.
TEST(QuoteChoiceByClock, FrozenClockChoosesTheSameEntry) {
  SKIP_WITHOUT_FAKETIME();
  const std::string quo = VELTIS_SAMPLE_QUO, idx = VELTIS_SAMPLE_IDX;
  auto run_at = [&](const char* when) {
    return run_process({"/usr/bin/env", "TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0", "/usr/bin/faketime", "-f",
                        when, VELTIS_PROGRAM_FOR_FAKETIME, quo, idx, "-N"});
  };
  ProcessResult first = run_at("2026-01-01 12:00:00");
  ProcessResult second = run_at("2026-01-01 12:00:00");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  // 2026-01-01 12:00:00 UTC is 1,767,268,800 seconds; noon is 786,520 ticks.
  const int entry = entry_for_seed(1767268800 + 786520, 80);
  EXPECT_EQ(first.out.substr(0, 13), "\n quote # " + std::to_string(entry + 1) + "\n");
  ProcessResult later = run_at("2026-01-01 12:00:01");
  EXPECT_EQ(later.out.substr(0, 13),
            "\n quote # " + std::to_string(entry_for_seed(1767268801 + 786538, 80) + 1) + "\n");
  // Past 2038 the calendar second goes on in 64 bits and is taken modulo 2^32 (a 32-bit
  // time_t would give -1 there): 2040-01-01 12:00:00 UTC is 2,209,032,000 seconds, and
  // 2100-01-01 12:00:00 UTC is 4,102,488,000.
  const struct {
    const char* when;
    int64_t seconds;
  } later_years[] = {{"2040-01-01 12:00:00", 2209032000}, {"2100-01-01 12:00:00", 4102488000}};
  for (const auto& y : later_years) {
    const int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(y.seconds) & 0xFFFFFFFF));
    const int32_t seed = static_cast<int32_t>(static_cast<uint32_t>(wrapped) + 786520u);
    EXPECT_EQ(run_at(y.when).out.substr(0, 13), "\n quote # " + std::to_string(entry_for_seed(seed, 80) + 1) + "\n")
        << y.when;
  }
}

// Every quotation of the sample library, each chosen by freezing the clock at a second
// whose seed picks it, framed on the terminal as the console's rules draw it; in four
// shards of the entries, which ctest spreads.
class EveryQuotationOnTheTerminal : public testing::TestWithParam<int> {};

TEST_P(EveryQuotationOnTheTerminal, FramedAsTheConsoleDrawsIt) {
  constexpr int kShards = 4;
  const std::string quo = VELTIS_SAMPLE_QUO, idx = VELTIS_SAMPLE_IDX;
  const std::string index_bytes = TempDir::read_path(idx);
  const int count = static_cast<int>(index_bytes.size() / 4);
  ASSERT_GE(count, 60);
  std::vector<int32_t> second_for(static_cast<size_t>(count), -1);
  int found = 0;
  for (int32_t s = 1767225600; found < count && s < 1767225600 + 86400; ++s) {
    const int32_t ticks = ticks_for_time_of_day(int64_t{s % 86400} * 1000);
    const int entry = entry_for_seed(s + ticks, static_cast<int16_t>(count));
    if (second_for[static_cast<size_t>(entry)] < 0) {
      second_for[static_cast<size_t>(entry)] = s;
      ++found;
    }
  }
  ASSERT_EQ(found, count);
  SKIP_WITHOUT_FAKETIME();
  for (int entry = GetParam(); entry < count; entry += kShards) {
    const time_t when = second_for[static_cast<size_t>(entry)];
    tm utc{};
    gmtime_r(&when, &utc);
    char frozen[32];
    std::strftime(frozen, sizeof frozen, "%Y-%m-%d %H:%M:%S", &utc);
    int32_t offset = 0;
    std::memcpy(&offset, index_bytes.data() + 4 * entry, 4);

    EmulatedTerminal terminal(80, 25);
    terminal.place_cursor(1, 3);
    MemoryDisplay memory({80, 25}, {1, 3}, kTerminalDefaults);
    draw_expected_run(memory, quo, true, offset);
    TerminalRunSettings settings;
    settings.environment = {"TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0"};
    TerminalRunResult run = terminal.run({"/usr/bin/faketime", "-f", frozen, VELTIS_PROGRAM_FOR_FAKETIME, quo, idx, "-N"}, settings);
    ASSERT_EQ(run.status, 0) << "entry " << entry << ", which said: " << run.sent;
    EXPECT_EQ(terminal.row_text(4), " quote # " + std::to_string(entry + 1));
    SCOPED_TRACE("entry " + std::to_string(entry));
    expect_screen_matches(terminal, memory);
  }
}

INSTANTIATE_TEST_SUITE_P(SampleLibrary, EveryQuotationOnTheTerminal, testing::Range(0, 4));

}  // namespace
