#pragma once

#include <initializer_list>
#include <string_view>

#include "driver/exit_status.h"
#include "screen/display.h"
#include "screen/output_buffer.h"

// Standard output and the end of the process. Text written here appears after whatever
// the display has drawn so far, and every ending leaves the terminal as it was found.
class ProgramOutput {
 public:
  explicit ProgramOutput(OutputBuffer& out) : out_(out) {}

  // The display whose drawing standard output must follow; none before one is chosen.
  void attach(Display& display) { display_ = &display; }

  void write(std::string_view text);
  // Writes message unaltered (no line end is added) and ends the process with status.
  [[noreturn]] void fail(std::string_view message, ExitStatus status);
  // Ends the process with status after one line on standard error: the program's name,
  // what failed and why (what standard output said stays as it was).
  [[noreturn]] void fail_with_reason(std::string_view what, std::string_view reason, ExitStatus status);
  // A line on standard error after what standard output has so far, the program's name
  // and the pieces: a hint on what the user may have meant.
  void hint(std::initializer_list<std::string_view> pieces);
  // Flushes what was drawn and written, and exits the process with status, or with
  // kOutputFailedStatus where a success could not be written.
  [[noreturn]] void exit_process(ExitStatus status);

 private:
  OutputBuffer& out_;
  Display* display_ = nullptr;
};
