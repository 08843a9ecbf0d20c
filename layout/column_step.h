#pragma once

#include <algorithm>
#include <cstdint>

#include "layout/band.h"

// The bytes of a body that act on the screen instead of showing their glyph.
inline constexpr uint8_t kBell = 7;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;  // drawn by the quote screen as spaces
inline constexpr uint8_t kLineFeed = 10;
inline constexpr uint8_t kCarriageReturn = 13;

// The bytes for which the console moves the cursor (or rings) instead of drawing.
constexpr bool moves_the_cursor(uint8_t byte) {
  return byte == kBell || byte == kBackspace || byte == kLineFeed || byte == kCarriageReturn;
}

// The bytes that act on the screen in a body: those, and the tab.
constexpr bool acts_on_screen(uint8_t byte) { return moves_the_cursor(byte) || byte == kTab; }

// Where the band's cursor stands after byte, from column (1 at the row's start; the
// cell the next glyph goes to), as the screen draws a line of a body: a tab 8 columns
// on wherever it falls, a backspace one back (not past the row's start), a carriage
// return back to the start, a bell nowhere, any other byte one on. A line feed ends the
// line and is not measured. The console steps its cursor by it, and the toolkit
// measures and folds lines by it.
constexpr int band_column_after(int column, uint8_t byte) {
  switch (byte) {
    case kBell: return column;
    case kBackspace: return std::max(column - 1, 1);
    case kTab: return column + kTabSpaces;
    case kCarriageReturn: return 1;
    default: return column + 1;
  }
}

// The blanks a tab is drawn as from column.
constexpr int tab_blanks_from(int column) { return band_column_after(column, kTab) - column; }

// Whether a tab takes the same blanks wherever it falls on the band.
inline constexpr bool kBandTabIsFixed = [] {
  for (int column = 1; column <= 2 * kTextTabStop; ++column)
    if (tab_blanks_from(column) != tab_blanks_from(1)) return false;
  return true;
}();

// The columns that a line of glyphs and tabs takes on the band, counted from its bytes
// and its tabs, or -1 where a tab's blanks depend on its column and the line must be
// measured.
constexpr int64_t plain_line_columns(int64_t bytes, int64_t tabs) {
  if (tabs == 0) return bytes;
  return kBandTabIsFixed ? bytes + tabs * (tab_blanks_from(1) - 1) : -1;
}

// The same in a text as it was written, as an editor or expand(1) lays it out: a tab
// reaches the next stop of every 8 columns. Columns count from 1.
constexpr int text_column_after(int column, uint8_t byte) {
  if (byte == kTab) return (column - 1) / kTextTabStop * kTextTabStop + kTextTabStop + 1;
  return band_column_after(column, byte);
}
