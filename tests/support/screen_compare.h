#pragma once

#include <string>

#include <gtest/gtest.h>

#include "tests/support/memory_display.h"
#include "tests/support/pty_terminal.h"

inline constexpr TextAttribute kTerminalDefaults = kDisplayOwnColours;

// What a run of the program should leave on a terminal: the record at offset drawn by
// the quote screen on a memory grid as large as the terminal, from the cursor where it
// stands, then the final line end in the terminal's own colours. The lines above the
// band wrap at the terminal's edge; the band keeps to its 80-column window.
void draw_expected_run(MemoryDisplay& memory, const std::string& quote_path, bool show_number, int32_t offset = 0);

// The emulator's palette index for a PC colour (red and blue bits swap), or the
// default colour for an inherited one.
int emulator_colour(TextAttribute attribute, bool foreground);

// Every cell of the terminal against the memory grid: glyph, background, foreground
// where something is drawn, blink. Cells right of the grid (beyond a window narrower
// than the terminal) must be blank in the terminal's own colours. Then the cursor.
void expect_screen_matches(const EmulatedTerminal& terminal, const MemoryDisplay& memory);

// Strips the sequences the program may send (colours, cursor motion, the usage
// screen's clear, ESC D), CR and the
// tty's CR LF; what is left must be printable UTF-8, and BEL exactly bells times.
::testing::AssertionResult only_own_controls(const std::string& sent, int bells);

// Nothing but colours, IND and moves relative to the cursor (CUU, CUF, CUB): no
// question to the terminal and no absolute position.
::testing::AssertionResult only_relative_motion(const std::string& sent);

// After a run, text the shell writes comes out in the terminal's own colours.
void expect_default_colours_after(EmulatedTerminal& terminal);
