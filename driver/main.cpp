#include <unistd.h>

#include "driver/display_setup.h"
#include "driver/invocation.h"
#include "driver/program_output.h"
#include "driver/quote_run.h"
#include "driver/usage.h"
#include "library/quote_picker.h"
#include "screen/text_console.h"

int main(int argc, char** argv) {
  OutputBuffer out(STDOUT_FILENO);
  ProgramOutput output(out);
  RunOptions options;
  if (!read_command_line(argc, argv, options)) {
    std::unique_ptr<Display> display = choose_display(out);
    output.attach(*display);
    TextConsole console(*display);
    show_usage(console, output);
  }
  const LibraryFiles files = open_library(options, output);
  SystemClocks clocks;
  run_quote(options, files, clocks, out, output);
}
