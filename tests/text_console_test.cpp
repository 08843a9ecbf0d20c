#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/memory_display.h"
#include "screen/text_console.h"
#include "tests/support/console_script.h"

namespace {

const TextAttribute kGrey{0x07, false, false};

struct RuleCase {
  const char* name;
  CellPosition start;
  std::vector<std::string> script;
  CellPosition cursor;
  // Expected glyphs of some rows, checked whole: {row, 80 glyphs}.
  std::vector<std::pair<int, std::string>> rows;
  int bells = 0;
};

std::string repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class OutputRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(OutputRules, MoveTheCursorAndFillTheCells) {
  const RuleCase& c = GetParam();
  MemoryDisplay display({80, 25}, c.start, kGrey);
  TextConsole console(display);
  std::string error;
  ASSERT_TRUE(play_console_script(console, c.script, error)) << error;
  EXPECT_EQ(display.cursor(), c.cursor);
  for (const auto& [row, glyphs] : c.rows) EXPECT_EQ(display.row_glyphs(row), glyphs) << "row " << row;
  EXPECT_EQ(display.bells(), c.bells);
}

INSTANTIATE_TEST_SUITE_P(
    TextConsole, OutputRules,
    ::testing::Values(
        RuleCase{"full_row_wrap_advance_0", {1, 5}, {"wrap=0", "t=" + repeat('A', 80)}, {1, 5},
                 {{5, repeat('A', 80)}, {6, repeat(' ', 80)}}},
        RuleCase{"full_row_wrap_advance_1", {1, 5}, {"t=" + repeat('A', 80)}, {1, 6},
                 {{5, repeat('A', 80)}}},
        RuleCase{"full_last_row_wrap_advance_1_scrolls", {1, 25}, {"t=" + repeat('A', 80)}, {1, 25},
                 {{24, repeat('A', 80)}, {25, repeat(' ', 80)}}},
        RuleCase{"past_edge_with_advance_0_overwrites_row_start", {1, 3},
                 {"wrap=0", "t=" + repeat('A', 80) + "BC"}, {3, 3}, {{3, "BC" + repeat('A', 78)}}},
        RuleCase{"line_feed_keeps_column", {7, 2}, {"b=10"}, {7, 3}, {}},
        RuleCase{"line_feed_on_last_row_scrolls", {4, 25}, {"t=top", "mv=1,1", "t=X", "mv=4,25", "b=10"},
                 {4, 25}, {{1, repeat(' ', 80)}, {24, "   top" + repeat(' ', 74)}, {25, repeat(' ', 80)}}},
        RuleCase{"backspace_in_first_column_does_nothing", {1, 9}, {"b=8"}, {1, 9}, {}},
        RuleCase{"backspace_steps_left", {5, 9}, {"b=8", "t=x"}, {5, 9},
                 {{9, repeat(' ', 3) + "x" + repeat(' ', 76)}}},
        RuleCase{"carriage_return_goes_to_first_column", {40, 9}, {"b=13"}, {1, 9}, {}},
        RuleCase{"bell_leaves_cursor_and_cells", {10, 4}, {"b=7", "x=0707"}, {10, 4},
                 {{4, repeat(' ', 80)}}, 3},
        RuleCase{"control_bytes_show_as_glyphs", {1, 1}, {"x=001B097F0C"}, {6, 1},
                 {{1, std::string("\x00\x1B\x09\x7F\x0C", 5) + repeat(' ', 75)}}},
        RuleCase{"move_outside_the_window_is_ignored", {3, 3},
                 {"mv=0,5", "mv=81,5", "mv=5,0", "mv=5,26", "mv=-1,-1"}, {3, 3}, {}},
        RuleCase{"move_inside_the_window", {3, 3}, {"mv=80,25"}, {80, 25}, {}},
        RuleCase{"clear_screen_homes_the_cursor", {30, 20}, {"t=abc", "cls"}, {1, 1},
                 {{20, repeat(' ', 80)}}}),
    [](const ::testing::TestParamInfo<RuleCase>& param) { return std::string(param.param.name); });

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
  console.put_byte(13);
  console.clear_to_line_end();
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(display.cell({c, 25}), (Cell{' ', {0x13, false, false}}));
  console.set_background(4);
  console.put_byte(10);  // scrolls: the new bottom row takes the current background
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(display.cell({c, 25}).attribute.code, 0x43);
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
    EXPECT_EQ(display.cursor(), (CellPosition{static_cast<int>(expected.size()) + 1, 3}));
  }
  MemoryDisplay display({80, 25}, {1, 1}, kGrey);
  TextConsole console(display);
  console.write_formatted("100%% %d%d %d", {1, 2});  // a %d with no value left is text
  EXPECT_EQ(display.row_glyphs(1).substr(0, 10), "100% 12 %d");
}

}  // namespace
