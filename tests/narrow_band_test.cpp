// The band in a window narrower than 80 columns, set as a typesetter sets it: rows
// folded at the spaces a reader sees, no hole and no row of blanks in the band, a word
// that fits a row kept whole, a line pushed past the edge by its blanks set flush right;
// and the number line above it wrapped by the terminal alone.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/library_fixture.h"
#include "tests/support/memory_display.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/screen_compare.h"
#include "tests/support/shown_words.h"

namespace {

constexpr int kBlue = 4;

std::string rule(int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += "\u2584";
  return out;
}

// The rows of text between the band's rules, from a run in a width-column terminal
// whose cursor stands at column 1 of row 2.
struct BandRun {
  int upper = 0, lower = 0;  // the rules' rows
  std::vector<std::string> text;
};

BandRun run_band(EmulatedTerminal& terminal, const TempDir& dir, const std::vector<std::string>& environment = {}) {
  terminal.place_cursor(1, 2);
  TerminalRunSettings settings;
  settings.environment = environment;
  const TerminalRunResult run = terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx")}, settings);
  EXPECT_EQ(run.status, 0);
  BandRun band;
  const std::string ruled = rule(terminal.columns());
  for (int r = 1; r <= terminal.rows(); ++r) {
    if (terminal.row_text(r) != ruled) continue;
    if (band.upper == 0) {
      band.upper = r;
    } else {
      band.lower = r;
      break;
    }
  }
  EXPECT_NE(band.lower, 0) << "no lower rule";
  for (int r = band.upper + 2; r < band.lower; ++r) band.text.push_back(terminal.row_text(r));
  return band;
}

// Each fault of the old setting, in the fewest bytes that show it; the rows are what a
// reader should see, in colour and in the plain picture alike.
TEST(NarrowBand, SetAsATypesetterWould) {
  const std::string franklin = "Early to bed and early to rise, makes a man healthy, wealthy and wise.\n"
                               "                -- Benjamin Franklin";
  const struct {
    const char* name;
    int width;
    std::string body;
    std::vector<std::string> rows;
  } cases[] = {
      // A word moved down onto a row that keeps the indentation, filling it.
      {"indented_word_filling_a_row", 4, " ABC", {" ABC"}},
      {"indentation_repeated", 8, "x\n  ABCDEFGHIJ", {" x", "  ABCDEF", "  GHIJ"}},
      // Spaces past the edge are dropped: no empty row, and a backspace after them acts
      // on the row they followed.
      {"spaces_past_the_edge", 4, "abc   \ndef", {" abc", "def"}},
      {"backspace_after_spaces_past_the_edge", 5, "abcd  \bX", {" abXd"}},
      // A control byte in a word is no place to fold at.
      {"bell_in_a_word", 4, "a b\ac", {" a", " bc"}},
      {"overstruck_word", 6, "ab _\bxyz", {" ab", " xyz"}},
      // An attribution: flush right where it fits the row, its blanks gone where not.
      {"attribution_flush_right", 24, franklin,
       {" Early to bed and early", " to rise, makes a man", " healthy, wealthy and", " wise.",
        "    -- Benjamin Franklin"}},
      {"attribution_exactly_the_row", 20, franklin,
       {" Early to bed and", " early to rise,", " makes a man", " healthy, wealthy", " and wise.",
        "-- Benjamin Franklin"}},
      {"attribution_wider_than_the_row", 12, franklin,
       {" Early to", " bed and", " early to", " rise, makes", " a man", " healthy,", " wealthy and", " wise.",
        "-- Benjamin", "Franklin"}},
      {"trailing_blanks_not_weighed", 12, "x\n          -- Ann   ", {" x", "      -- Ann"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_single_record_library(dir, c.body);
    for (bool plain : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (plain ? ", plain" : ", colour"));
      EmulatedTerminal terminal(c.width, 40);
      const BandRun band = run_band(terminal, dir, plain ? std::vector<std::string>{"TERM=dumb"} : std::vector<std::string>{});
      EXPECT_EQ(band.text, c.rows);
      if (plain) continue;
      for (int r = band.upper; r <= band.lower; ++r)
        for (int col = 1; col <= c.width; ++col) EXPECT_EQ(terminal.background(col, r), kBlue) << col << "," << r;
    }
  }
}

// Started from column 7 of a 12-column terminal, the number line, wider than the
// terminal, wraps where the terminal wraps it, and the band starts on the row after it.
TEST(NarrowBand, NumberLineFromAColumnPastTheFirst) {
  TempDir dir;
  dir.write("lib.quo", record("16384 4 ", "One."));
  dir.write("lib.idx", offsets({0}));
  EmulatedTerminal terminal(12, 16);
  terminal.place_cursor(7, 2);
  const TerminalRunResult run =
      terminal.run({VELTIS_PROGRAM, dir.path("lib.quo"), dir.path("lib.idx"), "-N"});
  ASSERT_EQ(run.status, 0);
  const std::vector<std::string> rows = {"",      "       quote", " # 16384",        rule(12),       "",
                                         " One.", rule(12),       "VELTIS",      "QUOTES, 2.1", "by Orbanwick"};
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(terminal.row_text(2 + static_cast<int>(i)), rows[i]) << 2 + i;
}

// A small generator of bodies as fortune files hold them, the same on every run.
class Bodies {
 public:
  explicit Bodies(uint32_t seed) : state_(seed) {}

  // Lines of words from 1 to 30 letters, joined by runs of spaces and tabs, some with
  // indentation narrower and wider than half the row, bells inside words, and
  // attributions; no empty line.
  std::string next() {
    std::string body;
    const int lines = 3 + below(6);
    for (int l = 0; l < lines; ++l) {
      if (l > 0) body += '\n';
      const int kind = below(10);
      if (kind == 0) {
        body += "\t\t-- " + word(3 + below(8)) + " " + word(3 + below(10));
        continue;
      }
      if (kind < 4) body += std::string(static_cast<size_t>(1 + below(40)), ' ');
      const int words = 1 + below(8);
      for (int w = 0; w < words; ++w) {
        if (w > 0) body += below(8) == 0 ? std::string(static_cast<size_t>(1 + below(12)), ' ') : below(10) == 0 ? "\t" : " ";
        std::string letters = word(below(5) == 0 ? 1 + below(30) : 1 + below(7));
        if (below(12) == 0 && letters.size() > 1) {
          const size_t at = 1 + static_cast<size_t>(below(static_cast<int>(letters.size()) - 1));
          letters = letters.substr(0, at) + "\a" + letters.substr(at);
        }
        body += letters;
      }
    }
    return body;
  }

 private:
  int below(int n) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 8) % static_cast<uint32_t>(n));
  }
  std::string word(int length) {
    std::string w;
    for (int i = 0; i < length; ++i) w += static_cast<char>('a' + below(26));
    return w;
  }
  uint32_t state_;
};

// Each word no longer than half the row is a whole token of the rows, in order; a
// longer one may be cut into several tokens that make it up.
::testing::AssertionResult words_stand_whole(const std::vector<std::string>& words,
                                             const std::vector<std::string>& rows, size_t whole_up_to) {
  std::vector<std::string> tokens;
  for (const std::string& row : rows) {
    const std::vector<std::string> in_row = shown_words(row);
    tokens.insert(tokens.end(), in_row.begin(), in_row.end());
  }
  size_t t = 0;
  for (const std::string& w : words) {
    if (w.size() <= whole_up_to) {
      if (t >= tokens.size() || tokens[t] != w)
        return ::testing::AssertionFailure() << "'" << w << "' is not whole at token " << t;
      ++t;
      continue;
    }
    std::string joined;
    while (joined.size() < w.size() && t < tokens.size()) joined += tokens[t++];
    if (joined != w) return ::testing::AssertionFailure() << "'" << w << "' is shown as '" << joined << "'";
  }
  if (t != tokens.size()) return ::testing::AssertionFailure() << "tokens past the words: " << tokens[t];
  return ::testing::AssertionSuccess();
}

class NarrowBandAtWidth : public testing::TestWithParam<int> {};

// Generated bodies at every narrow width: the band whole in its colour, nothing drawn
// below the credit, the words whole, no row of blanks, and the terminal's picture the
// one the console's rules draw on a memory grid.
TEST_P(NarrowBandAtWidth, GeneratedBodiesKeepTheRules) {
  const int width = GetParam();
  constexpr int kRows = 400;
  Bodies bodies(static_cast<uint32_t>(width));
  for (int b = 0; b < 3; ++b) {
    const std::string body = bodies.next();
    SCOPED_TRACE("body " + std::to_string(b) + ": " + body);
    TempDir dir;
    write_single_record_library(dir, body);
    EmulatedTerminal terminal(width, kRows);
    const BandRun band = run_band(terminal, dir);
    ASSERT_NE(band.lower, 0);
    for (int r = band.upper; r <= band.lower; ++r)
      for (int c = 1; c <= width; ++c) ASSERT_EQ(terminal.background(c, r), kBlue) << c << "," << r;
    for (const std::string& row : band.text) EXPECT_NE(row, "") << "a band row of blanks";
    EXPECT_TRUE(words_stand_whole(shown_words(body), band.text, static_cast<size_t>(width / 2)));
    int after_credit = band.lower + 1;
    while (after_credit <= kRows && terminal.row_text(after_credit) != "") ++after_credit;
    for (int r = after_credit; r <= kRows; ++r)
      for (int c = 1; c <= width; ++c) ASSERT_EQ(terminal.background(c, r), kDefaultColour) << c << "," << r;

    MemoryDisplay memory({width, kRows}, {1, 2}, kTerminalDefaults);
    draw_expected_run(memory, dir.path("lib.quo"), false);
    expect_screen_matches(terminal, memory);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWidth, NarrowBandAtWidth, testing::Range(2, 80));

}  // namespace
