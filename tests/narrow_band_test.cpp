// The band in a window narrower than 80 columns, set as a typesetter sets it: rows
// folded at the spaces a reader sees, no hole and no row of blanks in the band, a word
// that fits a row kept whole, a line pushed past the edge by its blanks set flush right;
// and the number line above it wrapped by the terminal alone.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/band.h"
#include "layout/row_setter.h"
#include "tests/support/library_fixture.h"
#include "tests/support/memory_display.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/screen_compare.h"
#include "tests/support/script_text.h"
#include "tests/support/shown_words.h"
#include "tests/support/temp_dir.h"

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

struct RowCase {
  std::string name;
  int width = 0;
  std::string body;
  std::vector<std::string> rows;
  int lines = 0;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

// The cases of tests/scripts/row_rules.txt.
std::vector<RowCase> row_cases() {
  std::vector<RowCase> cases;
  std::istringstream lines(TempDir::read_path(VELTIS_SOURCE_DIR "/tests/scripts/row_rules.txt"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("case ", 0) == 0) {
      cases.push_back({line.substr(5), 0, "", {}, 0});
    } else if (line.rfind("width ", 0) == 0) {
      cases.back().width = std::stoi(line.substr(6));
    } else if (line.rfind("line ", 0) == 0) {
      if (cases.back().lines++ > 0) cases.back().body += '\n';
      cases.back().body += script_text(line.substr(5), true);
    } else if (line.rfind("row ", 0) == 0) {
      const size_t open = line.find('|'), close = line.rfind('|');
      cases.back().rows.push_back(script_text(line.substr(open + 1, close - open - 1), true));
    }
  }
  return cases;
}

// The rows as the setter hands them on, without trailing blanks.
class RowCollector final : public RowSink {
 public:
  void take_row(const SetRow& row) override {
    std::string cells(row.cells);
    while (!cells.empty() && cells.back() == ' ') cells.pop_back();
    rows.push_back(cells);
  }
  void ring() override {}
  std::vector<std::string> rows;
};

std::vector<std::string> set_rows(const std::string& body, int width) {
  RowCollector collector;
  RowSetter setter(width, collector);
  setter.start_line(kFirstRowIndent);
  size_t start = 0;
  for (size_t feed = body.find('\n'); feed != std::string::npos; feed = body.find('\n', start)) {
    setter.put(std::string_view(body).substr(start, feed - start));
    setter.end_line();
    setter.start_line(0);
    start = feed + 1;
  }
  setter.put(std::string_view(body).substr(start));
  setter.end_line();
  return collector.rows;
}

class RowRules : public testing::TestWithParam<RowCase> {};

// The rows a reader should see, from the setter and from the program on a terminal,
// in colour and in the plain picture alike, the band whole in its colour.
TEST_P(RowRules, SetAsAReaderSeesThem) {
  const RowCase& c = GetParam();
  ASSERT_GT(c.width, 0) << "the script names no width";
  EXPECT_EQ(set_rows(c.body, c.width), c.rows) << "from the setter";
  TempDir dir;
  write_single_record_library(dir, c.body);
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain" : "colour");
    EmulatedTerminal terminal(c.width, 40);
    const BandRun band = run_band(terminal, dir, plain ? std::vector<std::string>{"TERM=dumb"} : std::vector<std::string>{});
    EXPECT_EQ(band.text, c.rows) << "on the terminal";
    if (plain) continue;
    for (int r = band.upper; r <= band.lower; ++r)
      for (int col = 1; col <= c.width; ++col) EXPECT_EQ(terminal.background(col, r), kBlue) << col << "," << r;
  }
}

INSTANTIATE_TEST_SUITE_P(NarrowBand, RowRules, testing::ValuesIn(row_cases()),
                         [](const testing::TestParamInfo<RowCase>& param) { return param.param.name; });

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
  // With overstrikes or without: without, the words a reader sees are the body's own.
  Bodies(uint32_t seed, bool overstrikes) : state_(seed), overstrikes_(overstrikes) {}

  // Lines of words from 1 to 30 letters, joined by runs of spaces and tabs, some with
  // indentation narrower and wider than half the row, bells and overstrikes (an
  // apostrophe, a backspace, a letter) inside words, and attributions, some with an
  // overstrike; no empty line.
  std::string next() {
    std::string body;
    const int lines = 3 + below(6);
    for (int l = 0; l < lines; ++l) {
      if (l > 0) body += '\n';
      const int kind = below(10);
      if (kind == 0) {
        body += "\t\t-- " + overstruck(word(3 + below(8)), 3) + " " + word(3 + below(10));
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
        body += overstruck(letters, 12);
      }
    }
    return body;
  }

 private:
  int below(int n) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 8) % static_cast<uint32_t>(n));
  }
  // One time in chances, an apostrophe overstruck by the letter after it, as the
  // fortune files make an accent.
  std::string overstruck(const std::string& letters, int chances) {
    if (!overstrikes_ || letters.size() < 2 || below(chances) != 0) return letters;
    const size_t at = 1 + static_cast<size_t>(below(static_cast<int>(letters.size()) - 1));
    return letters.substr(0, at) + "'\b" + letters.substr(at);
  }
  std::string word(int length) {
    std::string w;
    for (int i = 0; i < length; ++i) w += static_cast<char>('a' + below(26));
    return w;
  }
  uint32_t state_;
  bool overstrikes_;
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
// below the credit, no row of blanks, and the terminal's picture the one the console's
// rules draw on a memory grid; and where nothing is overstruck, the words whole. (An
// overstrike that the edge reaches is drawn as a terminal draws it, one column before
// the last, and its word is not whole then.)
TEST_P(NarrowBandAtWidth, GeneratedBodiesKeepTheRules) {
  const int width = GetParam();
  constexpr int kRows = 400;
  Bodies plain_bodies(static_cast<uint32_t>(width), false), overstruck_bodies(static_cast<uint32_t>(width), true);
  for (int b = 0; b < 5; ++b) {
    const bool overstrikes = b >= 3;
    const std::string body = overstrikes ? overstruck_bodies.next() : plain_bodies.next();
    SCOPED_TRACE("body " + std::to_string(b) + ": " + body);
    TempDir dir;
    write_single_record_library(dir, body);
    EmulatedTerminal terminal(width, kRows);
    const BandRun band = run_band(terminal, dir);
    ASSERT_NE(band.lower, 0);
    for (int r = band.upper; r <= band.lower; ++r)
      for (int c = 1; c <= width; ++c) ASSERT_EQ(terminal.background(c, r), kBlue) << c << "," << r;
    for (const std::string& row : band.text) EXPECT_NE(row, "") << "a band row of blanks";
    if (!overstrikes) {
      EXPECT_TRUE(words_stand_whole(shown_words(body), band.text, static_cast<size_t>(width / 2)));
    }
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
