#pragma once

#include <string>

#include <gtest/gtest.h>

#include "screen/memory_display.h"
#include "tests/support/pty_terminal.h"

inline constexpr TextAttribute kTerminalDefaults = kDisplayOwnColours;

// What a run of the program should leave on a screen: the record at offset drawn by
// the quote screen through the console on a memory grid, then the final line end in
// the terminal's own colours.
void draw_expected_run(MemoryDisplay& memory, const std::string& quote_path, bool show_number, int32_t offset = 0);

// The emulator's palette index for a PC colour (red and blue bits swap), or the
// default colour for an inherited one.
int emulator_colour(TextAttribute attribute, bool foreground);

// Every cell of the terminal against the memory grid: glyph, background, foreground
// where something is drawn, blink. Cells right of the grid (beyond a window narrower
// than the terminal) must be blank in the terminal's own colours. Then the cursor.
void expect_screen_matches(const EmulatedTerminal& terminal, const MemoryDisplay& memory);

// Strips the sequences the program may send (CSI ... final byte, ESC D), CR and the
// tty's CR LF; what is left must be printable UTF-8, and BEL exactly bells times.
::testing::AssertionResult only_own_controls(const std::string& sent, int bells);

// After a run, text the shell writes comes out in the terminal's own colours.
void expect_default_colours_after(EmulatedTerminal& terminal);
