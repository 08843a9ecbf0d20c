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
    DisplaySetup screen(out, output);
    show_usage(screen.console, output);
  }
  const LibraryFiles files = open_library(options, output);
  SystemClocks clocks;
  run_quote(options, files, clocks, out, output);
}
