#include <unistd.h>

#include "driver/display_setup.h"
#include "driver/invocation.h"
#include "driver/program_output.h"
#include "driver/quote_run.h"
#include "driver/run_environment.h"
#include "driver/usage.h"
#include "library/quote_picker.h"
#include "screen/text_console.h"

int main(int argc, char** argv) {
  OutputBuffer out(STDOUT_FILENO);
  ProgramOutput output(out);
  const RunEnvironment environment = read_run_environment(environ);
  RunOptions options;
  if (!read_command_line(argc, argv, options)) {
    DisplaySetup screen(out, output, environment);
    show_usage(screen.console, output);
  }
  const LibraryFiles files = open_library(options, output);
  SystemClocks clocks(environment.tz);
  run_quote(options, files, clocks, environment, out, output);
}
