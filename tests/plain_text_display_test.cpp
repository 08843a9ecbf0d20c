/*
 * Checks the text that console writes become: TextConsole draws into PlainTextDisplay, whose flush
 * hands the rows to an OutputBuffer, which must itself be flushed before the pipe is drained.
 */
#include <string>

#include <gtest/gtest.h>

#include "screen/plain_text_display.h"
#include "screen/text_console.h"
#include "tests/support/pipe_capture.h"

namespace {

using namespace std::literals;

TEST(PlainTextDisplay, RowsGoOutAsTrimmedUtf8WithTheLastRowLeftOpen) {
  PipeCapture pipe;
  OutputBuffer out(pipe.write_end());
  PlainTextDisplay display(out);
  TextConsole console(display);
  console.set_wrap_advance(0);
  console.write_text("\n");
  console.set_background(1);
  console.set_text_colour(3);
  for (int i = 0; i < 80; ++i) console.put_byte(0xDC);
  console.write_text("\r\n");
  console.clear_to_line_end();
  // The sv suffix keeps the NUL and the spaces after it; 0x82 and 0x1B come out as é and ←, the
  // bell as nothing, and the blank tail is trimmed.
  console.write_text(" caf\x82\x1B\x07 \x00  "sv);
  console.write_text("\r\n\r\n");
  console.write_text("    credit");
  display.flush();
  // Closes the credit's row, which the display's flush leaves open.
  out.append("\n");
  out.flush();

  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "\xE2\x96\x84";
  EXPECT_EQ(pipe.drain(), "\n" + rule + "\n caf\xC3\xA9\xE2\x86\x90\n\n    credit\n");
}

TEST(PlainTextDisplay, GrowsInsteadOfScrolling) {
  PipeCapture pipe;
  OutputBuffer out(pipe.write_end());
  PlainTextDisplay display(out);
  TextConsole console(display);
  console.write_text("first");
  for (int i = 0; i < 100; ++i) console.write_text("\r\n");
  console.write_text("last");
  display.flush();
  out.flush();
  std::string text = pipe.drain();
  // Rows 2 to 100 are empty, yet each keeps its line end; row 101 gets none.
  EXPECT_EQ(text, "first" + std::string(100, '\n') + "last");
}

TEST(PlainTextDisplay, ClearedScreenLeavesNothingBeforeLaterText) {
  PipeCapture pipe;
  OutputBuffer out(pipe.write_end());
  PlainTextDisplay display(out);
  TextConsole console(display);
  console.write_text("gone");
  console.clear_screen();
  display.flush();
  out.append("usage");
  out.flush();
  EXPECT_EQ(pipe.drain(), "usage");
}

}  // namespace
