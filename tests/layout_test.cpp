// The layout's rules on their own: the column a byte moves the cursor to, and where a
// full row of the band folds.
#include <string>

#include <gtest/gtest.h>

#include "layout/column_step.h"
#include "layout/fold.h"

namespace {

// Columns count from 1. The two functions part only at a tab: on the band it adds 8 from wherever
// the cursor is, so 3 gives 11, while in a text it goes to the next of 1, 9, 17, so 3 gives 9.
// Byte 0 takes a column, the bell none.
TEST(ColumnStep, OnTheBandAndInAText) {
  struct Case {
    int column;
    uint8_t byte;
    int band, text;
  } cases[] = {
      {1, 'a', 2, 2},   {80, 'a', 81, 81}, {1, kTab, 9, 9},     {3, kTab, 11, 9},  {8, kTab, 16, 9},
      {9, kTab, 17, 17}, {1, kBackspace, 1, 1}, {5, kBackspace, 4, 4}, {40, kCarriageReturn, 1, 1},
      {7, kBell, 7, 7},  {7, 0, 8, 8},
  };
  for (const Case& c : cases) {
    // The cast prints the byte as a number; a uint8_t would stream as a raw character.
    EXPECT_EQ(band_column_after(c.column, c.byte), c.band) << c.column << " " << int{c.byte};
    EXPECT_EQ(text_column_after(c.column, c.byte), c.text) << c.column << " " << int{c.byte};
  }
}

TEST(Fold, AfterTheLastBlankThatMayFold) {
  struct Case {
    const char* name;
    std::string cells;
    size_t fixed;
    int line_indent;
    // Cells that stay on the row, the blank folded after included: " Early to bed" keeps 10 and
    // leaves "bed".
    size_t keep;
    int indent;
  } cases[] = {
      {"after the last space", " Early to bed", 0, 1, 10, 1},
      {"a word as wide as the row folds at the edge", "abcdefghij", 0, 0, 10, 0},
      {"the first cell is no place to fold", " abcdefghi", 0, 1, 10, 1},
      {"nor the blanks a fold began the row with", "    abcdef", 4, 4, 10, 4},
      {"a space past those is", "    ab cde", 4, 4, 7, 4},
      {"a row ending in a space keeps it all", "abc defgh ", 0, 0, 10, 0},
      {"an indent of more than half is not repeated", "      ab c", 0, 6, 9, 0},
      {"an indent of half is", "     ab cd", 0, 5, 8, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text's own size goes in as the width, so half a row is 5 for the 10-cell texts.
    const RowFold fold = fold_row(c.cells, c.cells.size(), c.fixed, c.line_indent);
    EXPECT_EQ(fold.keep, c.keep) << c.name;
    EXPECT_EQ(fold.indent, c.indent) << c.name;
  }
}

}  // namespace
