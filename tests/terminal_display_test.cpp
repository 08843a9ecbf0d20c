#include <string>

#include <gtest/gtest.h>

#include "screen/terminal_display.h"
#include "screen/text_console.h"
#include "tests/support/pipe_capture.h"

namespace {

// The bytes themselves, which an emulator's cells cannot show: attributes are sent only
// when they change, a line feed is never "\n", and the end resets the colours.
TEST(TerminalDisplay, SendsOnlyWhatChanges) {
  PipeCapture pipe;
  OutputBuffer out(pipe.write_end());
  TerminalDisplay display(out, {80, 25}, CellPosition{1, 10}, 80);
  TextConsole console(display);
  console.set_wrap_advance(0);
  console.write_text("ab");        // the terminal's own colours, whatever the shell left
  console.set_background(1);
  console.write_text("c\n");       // only the background changes
  console.set_text_colour(11);
  console.write_text("d");         // a bright foreground
  console.set_text_colour(0x8B);
  console.write_text("e");         // blink on, nothing else
  console.move_to(80, 11);
  console.write_text("f");         // last column: the cursor returns to column 1
  display.flush();
  out.flush();
  EXPECT_EQ(pipe.drain(),
            "\033[39;49;25mab"
            "\033[44mc"
            "\033D"
            "\033[96md"
            "\033[5me"
            "\033[11;80Hf"
            "\r"
            "\033[0m");
}

TEST(TerminalDisplay, WithoutAReportStartsAbsolutelyOnTheLastRow) {
  PipeCapture pipe;
  OutputBuffer out(pipe.write_end());
  TerminalDisplay display(out, {100, 30}, std::nullopt, 80);
  TextConsole console(display);
  EXPECT_EQ(console.current_row(), 30);
  console.write_text("x");
  console.set_background(4);
  console.write_text("\r\n");  // scrolls; the new row is painted in the fill colour
  display.flush();
  out.flush();
  // The window is 80 of the terminal's 100 columns: the new row is painted up to column 80.
  EXPECT_EQ(pipe.drain(), "\033[30;1H\033[39;49;25mx\033D\r\033[41m\033[80X\033[0m");
}

TEST(TerminalDisplay, NothingDrawnSendsNothing) {
  PipeCapture pipe;
  OutputBuffer out(pipe.write_end());
  TerminalDisplay display(out, {80, 25}, std::nullopt, 80);
  display.flush();
  out.flush();
  EXPECT_EQ(pipe.drain(), "");
}

}  // namespace
