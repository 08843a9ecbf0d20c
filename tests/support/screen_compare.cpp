/*
 * Builds the screen a run should leave on a terminal, in a memory grid, and judges an emulated
 * terminal and the bytes sent to it against that. draw_expected_run draws on the grid, through a
 * windowed view for the band, and moves its cursor; expect_screen_matches then compares it with
 * the terminal cell by cell. The two byte checks work on the raw stream instead, since motion and
 * control bytes leave no trace in the cells. Rows and columns count from 1 throughout.
 */
#include "tests/support/screen_compare.h"

#include <algorithm>
#include <cstdio>

#include "library/quote_source.h"
#include "tests/support/library_fixture.h"
#include "base/code_page_437.h"
#include "screen/quote_layout.h"
#include "screen/quote_screen.h"
#include "screen/text_console.h"

namespace {

// The leftmost columns of a wider memory grid, as the terminal display keeps its window
// on a wider terminal: a scroll moves the whole screen, and the row it brings in is
// painted only across the window.
class WindowView final : public Display {
 public:
  WindowView(MemoryDisplay& screen, int columns) : screen_(screen), columns_(columns) {}

  ScreenSize size() const override { return {columns_, screen_.size().rows}; }
  CellPosition cursor() const override { return screen_.cursor(); }
  void set_cursor(CellPosition position) override { screen_.set_cursor(position); }
  // A console takes its first colours from the cell under the cursor, so this answer makes the
  // band start from the terminal's defaults whatever the lead-in left there.
  TextAttribute attribute_at(CellPosition) const override { return kTerminalDefaults; }
  void put_glyphs(CellPosition position, std::string_view glyphs, TextAttribute attribute) override {
    screen_.put_glyphs(position, glyphs, attribute);
  }
  void clear_row_from(CellPosition position, TextAttribute attribute) override {
    // Stops at the window's edge: on a 100-column grid with a window of 80, columns 81 to 100 keep
    // what they hold.
    for (int c = position.column; c <= columns_; ++c) screen_.cell({c, position.row}) = {' ', attribute};
  }
  void clear_all(TextAttribute attribute) override { screen_.clear_all(attribute); }
  void scroll_up(TextAttribute fill) override {
    screen_.scroll_up(kTerminalDefaults);
    clear_row_from({1, screen_.size().rows}, fill);
  }
  void ring_bell() override { screen_.ring_bell(); }
  void flush() override {}

 private:
  MemoryDisplay& screen_;
  int columns_;
};

}  // namespace

void draw_expected_run(MemoryDisplay& memory, const std::string& quote_path, bool show_number, int32_t offset) {
  LibraryFilesFixture files(quote_path, "");
  QuoteSource& source = files.source();
  // The outcome is kept and asserted only after the drawing. The seek must come before
  // read_header, and the band is drawn from the same source after that.
  const bool positioned = source.seek_record(offset);
  const QuoteHeader header = source.read_header().header;
  // The lines above the band go where the terminal's cursor stands and wrap at its edge.
  TextConsole whole_screen(memory);
  QuoteScreen(whole_screen).write_lead_in(header, show_number);
  // A 132-column grid gets a window of 80, a 60-column one a window of 60, so the band never
  // reaches past the grid.
  WindowView window(memory, std::min(memory.size().columns, kBandColumns));
  TextConsole band(window);
  QuoteScreen(band).draw_band(header, source);
  ASSERT_TRUE(positioned);
  CellPosition c = memory.cursor();
  // On the last row a line end scrolls and the cursor's row stays: in 25 rows, 25 remains 25,
  // while 10 becomes 11. Column 1 follows in both cases.
  if (c.row == memory.size().rows) {
    memory.scroll_up(kTerminalDefaults);
  } else {
    ++c.row;
  }
  memory.set_cursor({1, c.row});
}

int emulator_colour(TextAttribute a, bool foreground) {
  if (foreground ? a.inherited_foreground : a.inherited_background) return kDefaultColour;
  const int pc = foreground ? foreground_of(a) : background_of(a);
  // Bit 1 and the brightness bit 3 stay, while bits 0 and 2 change places: PC blue 1 becomes 4,
  // and bright cyan 11 becomes 6 + 8 = 14.
  return ((pc & 0x2) | ((pc & 0x1) << 2) | ((pc & 0x4) >> 2)) + (pc & 0x8);
}

void expect_screen_matches(const EmulatedTerminal& terminal, const MemoryDisplay& memory) {
  int mismatches = 0;
  const Cell outside{' ', kTerminalDefaults};
  // Both loops end at the fifth mismatch, so a screen shifted by one row doesn't flood the log.
  // The grid needs at least as many rows as the terminal, for only columns are checked against its
  // size.
  for (int r = 1; r <= terminal.rows() && mismatches < 5; ++r) {
    for (int c = 1; c <= terminal.columns() && mismatches < 5; ++c) {
      const Cell& want = c <= memory.size().columns ? memory.cell({c, r}) : outside;
      uint32_t got = terminal.code_point(c, r);
      // The emulator's code point 0 counts as a blank, so it matches a space in the grid.
      if (got == 0) got = ' ';
      const uint32_t glyph = static_cast<uint32_t>(code_page_437_character(want.glyph));
      const bool same = got == glyph && terminal.background(c, r) == emulator_colour(want.attribute, false) &&
                        (want.glyph == ' ' || terminal.foreground(c, r) == emulator_colour(want.attribute, true)) &&
                        terminal.blink(c, r) == blinks(want.attribute);
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << "cell " << c << "," << r << ": U+" << std::hex << got << " want U+" << glyph << std::dec
                      << ", fg " << terminal.foreground(c, r) << " want " << emulator_colour(want.attribute, true)
                      << ", bg " << terminal.background(c, r) << " want "
                      << emulator_colour(want.attribute, false) << "\n  row: " << terminal.row_text(r);
      }
    }
  }
  EXPECT_EQ(terminal.cursor_column(), memory.cursor().column);
  EXPECT_EQ(terminal.cursor_row(), memory.cursor().row);
}

::testing::AssertionResult only_own_controls(const std::string& sent, int bells) {
  int bell_count = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up don't turn negative where char is signed and fall
    // under the control test below.
    const unsigned char b = static_cast<unsigned char>(sent[i]);
    if (b == 0x1B && i + 1 < sent.size() && sent[i + 1] == 'D') {
      ++i;
    } else if (b == 0x1B && i + 1 < sent.size() && sent[i + 1] == '[') {
      // Steps over ESC and the bracket to the parameters, then stops on the final letter, which
      // the loop's own step passes. In ESC[0;44m starting at 0, i goes to 2 and ends at 6, on the
      // m. A sequence cut short by the end of the text fails.
      i += 2;
      while (i < sent.size() && ((sent[i] >= '0' && sent[i] <= '9') || sent[i] == ';')) ++i;
      if (i >= sent.size() || std::string("ACDHJm").find(sent[i]) == std::string::npos)
        return ::testing::AssertionFailure() << "unexpected sequence at byte " << i;
    } else if (b == '\a') {
      ++bell_count;
    } else if (b == '\r' || (b == '\n' && i > 0 && sent[i - 1] == '\r')) {
    } else if (b < 0x20 || b == 0x7F) {
      return ::testing::AssertionFailure() << "control byte " << int(b) << " at byte " << i;
    }
  }
  if (bell_count != bells) return ::testing::AssertionFailure() << bell_count << " bells sent";
  return ::testing::AssertionSuccess();
}

void expect_default_colours_after(EmulatedTerminal& terminal) {
  // The position is taken before feeding, because the letter moves the cursor on and its colours
  // must be read from the cell it went into.
  const int c = terminal.cursor_column(), r = terminal.cursor_row();
  terminal.feed("P");
  EXPECT_EQ(terminal.foreground(c, r), kDefaultColour);
  EXPECT_EQ(terminal.background(c, r), kDefaultColour);
  EXPECT_FALSE(terminal.blink(c, r));
}

::testing::AssertionResult only_relative_motion(const std::string& sent) {
  // Written as i + 1 < size because size - 1 would wrap round on an empty string.
  for (size_t i = 0; i + 1 < sent.size(); ++i) {
    if (sent[i] != '\033') continue;
    if (sent[i + 1] == 'D') continue;
    if (sent[i + 1] != '[') return ::testing::AssertionFailure() << "ESC " << sent[i + 1] << " at byte " << i;
    size_t end = i + 2;
    while (end < sent.size() && ((sent[end] >= '0' && sent[end] <= '9') || sent[end] == ';')) ++end;
    // H and J, which only_own_controls accepts, are refused here: one places the cursor
    // absolutely, the other clears the screen.
    if (end >= sent.size() || std::string("ACDm").find(sent[end]) == std::string::npos)
      return ::testing::AssertionFailure() << "sequence " << sent.substr(i + 1, end - i) << " at byte " << i;
    i = end;
  }
  return ::testing::AssertionSuccess();
}
