/*
 * Drives a TextConsole over an 80 by 25 memory display and checks the glyphs, attributes, cursor
 * and bells that result. The cursor rules come from a data file: rule_cases parses it into
 * RuleCase values while the tests are being registered, and OutputRules plays each one as a test
 * of its own. The remaining tests call the console directly, for bytes and attributes that the
 * file's format doesn't carry. Each display is set up before its console, which reads its starting
 * colours from the cell under the cursor.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/script_text.h"
#include "tests/support/memory_display.h"
#include "screen/text_console.h"
#include "tests/support/console_script.h"
#include "tests/support/temp_dir.h"

namespace {

const TextAttribute kGrey{0x07, false, false};

std::string repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

struct RuleCase {
  std::string name;
  CellPosition start;
  std::vector<std::string> script;
  CellPosition cursor;
  std::vector<std::pair<int, std::string>> rows;  // {row, its glyphs}, checked whole
  // Stays 0 for a case without a bells line, so an unexpected bell fails there too.
  int bells = 0;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// The cases of tests/scripts/console_rules.txt.
std::vector<RuleCase> rule_cases() {
  std::vector<RuleCase> cases;
  std::istringstream lines(TempDir::read_path(VELTIS_SOURCE_DIR "/tests/scripts/console_rules.txt"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    // A case line must come before its other lines, since they fill in cases.back(), which is
    // undefined on an empty vector. Lines with an unknown key are skipped.
    if (key == "case") {
      cases.emplace_back();
      words >> cases.back().name;
    } else if (key == "start") {
      words >> cases.back().start.column >> cases.back().start.row;
    } else if (key == "do") {
      // Steps are split at blanks, so a step can't contain one, not even within a {C*N} repeat.
      for (std::string w; words >> w;) cases.back().script.push_back(script_text(w));
    } else if (key == "cursor") {
      words >> cases.back().cursor.column >> cases.back().cursor.row;
    } else if (key == "row") {
      int row = 0;
      words >> row;
      // The glyphs lie between the first and the last bar, so a row may hold bars and blanks
      // itself. For example, |ab{ *78}| gives ab and 78 spaces, the full 80 columns that the
      // comparison needs.
      const size_t open = line.find('|'), close = line.rfind('|');
      cases.back().rows.emplace_back(row, script_text(line.substr(open + 1, close - open - 1)));
    } else if (key == "bells") {
      words >> cases.back().bells;
    }
  }
  return cases;
}

class OutputRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(OutputRules, MoveTheCursorAndFillTheCells) {
  const RuleCase& c = GetParam();
  MemoryDisplay display({80, 25}, c.start, kGrey);
  TextConsole console(display);
  std::string error;
  // A script that can't be played ends the test here, before its half-drawn screen is compared.
  ASSERT_TRUE(play_console_script(console, c.script, error)) << error;
  EXPECT_EQ(display.cursor(), c.cursor);
  for (const auto& [row, glyphs] : c.rows) EXPECT_EQ(display.row_glyphs(row), glyphs) << "row " << row;
  EXPECT_EQ(display.bells(), c.bells);
}

// The case names become test names, so in the data file they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(TextConsole, OutputRules, ::testing::ValuesIn(rule_cases()),
                         [](const ::testing::TestParamInfo<RuleCase>& param) { return param.param.name; });

// Bytes that a data file cannot hold as text: every control code but the four that move
// the cursor shows as its glyph.
TEST(TextConsole, ControlBytesShowAsGlyphs) {
  MemoryDisplay display({80, 25}, {1, 1}, kGrey);
  TextConsole console(display);
  // The length is given because the text begins with a zero byte, at which a plain C string would
  // end. The tab too takes a single cell, which leaves the cursor in column 6.
  console.write_text(std::string("\x00\x1B\x09\x7F\x0C", 5));
  EXPECT_EQ(display.cursor(), (CellPosition{6, 1}));
  EXPECT_EQ(display.row_glyphs(1), std::string("\x00\x1B\x09\x7F\x0C", 5) + repeat(' ', 75));
}

// The foreground is in bits 0-3, the background in bits 4-6 and blink in bit 7, and each setter
// leaves the other's bits alone. Background 1 with text 3 gives 0x13; 0x8E then sets blink and
// colour 14, making 0x9E; 0xFA counts as 2, making 0xAE.
TEST(TextConsole, AttributeArithmetic) {
  MemoryDisplay display({80, 25}, {1, 1}, kGrey);
  TextConsole console(display);
  console.set_text_colour(3);
  console.set_background(1);
  EXPECT_EQ(console.attribute().code, 0x13);
  console.set_text_colour(15);
  EXPECT_EQ(console.attribute().code, 0x1F);
  console.set_text_colour(0x8E);  // blink travels with the foreground
  EXPECT_EQ(console.attribute().code, 0x9E);
  console.set_background(0xFA);  // only bits 0-2 count
  EXPECT_EQ(console.attribute().code, 0xAE);
}

TEST(TextConsole, StartsInTheColoursUnderTheCursorWithoutBlink) {
  MemoryDisplay display({80, 25}, {2, 2}, kGrey);
  // Set before the console exists, as it looks at the cell when constructed. 0xCE without its
  // blink bit 0x80 is 0x4E.
  display.cell({2, 2}).attribute = TextAttribute{0xCE, false, false};
  TextConsole console(display);
  EXPECT_EQ(console.attribute().code, 0x4E);
}

TEST(TextConsole, ClearsInTheCurrentAttribute) {
  MemoryDisplay display({80, 25}, {1, 25}, kGrey);
  TextConsole console(display);
  console.set_background(1);
  console.set_text_colour(3);
  console.write_text("some text");
  // Back to column 1 first: the clear starts at the cursor, and from column 10 it would leave the
  // text standing.
  console.put_byte(13);
  console.clear_to_line_end();
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(display.cell({c, 25}), (Cell{' ', {0x13, false, false}}));
  console.set_background(4);
  console.put_byte(10);  // scrolls: the new bottom row takes the current background
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(display.cell({c, 25}).attribute.code, 0x43);
  // The row that was cleared on 25 has moved up and keeps its old background; only the incoming
  // row takes the new one.
  EXPECT_EQ(display.cell({1, 24}).attribute.code, 0x13);
  console.set_background(2);
  console.clear_screen();
  EXPECT_EQ(display.cell({80, 25}).attribute.code, 0x23);
  EXPECT_EQ(display.cell({1, 1}).attribute.code, 0x23);
}

TEST(TextConsole, WriteFormattedPutsDecimalNumbers) {
  struct Case {
    int value;
    const char* row;
  } cases[] = {{42, " quote # 42"}, {-5, " quote # -5"}, {-32768, " quote # -32768"}, {0, " quote # 0"}};
  for (const Case& c : cases) {
    MemoryDisplay display({80, 25}, {1, 1}, kGrey);
    TextConsole console(display);
    console.write_formatted("\n quote # %d\n", {c.value});
    std::string expected = c.row;
    EXPECT_EQ(display.row_glyphs(2), expected + repeat(' ', 80 - static_cast<int>(expected.size())));
    // A line feed keeps the column: " quote # 42" is 11 glyphs, so the cursor ends in column 12 of
    // row 3.
    EXPECT_EQ(display.cursor(), (CellPosition{static_cast<int>(expected.size()) + 1, 3}));
  }
  MemoryDisplay display({80, 25}, {1, 1}, kGrey);
  TextConsole console(display);
  console.write_formatted("100%% %d%d %d", {1, 2});  // a %d with no value left is text
  EXPECT_EQ(display.row_glyphs(1).substr(0, 10), "100% 12 %d");
}

}  // namespace
