/*
 * Gathers the environment, the command line and the two open files, then hands them to run_quote,
 * which ends the process itself. A display is made here only for the usage screen; on the other
 * path run_quote makes it, once the chosen record has proved sound.
 */
#include <unistd.h>

#include "base/after_library_data.h"
#include "driver/display_setup.h"
#include "driver/invocation.h"
#include "driver/program_output.h"
#include "driver/quote_run.h"
#include "driver/run_environment.h"
#include "driver/usage.h"
#include "library/local_zone.h"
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
  const LibraryFiles files = open_library_files(options, output);
  // One room for both reads: the zone file is done with before the record is read.
  VELTIS_AFTER_LIBRARY_DATA static unsigned char room[kZoneRoomBytes];
  SystemClocks clocks(environment.tz, room);
  run_quote(options, files, clocks, std::span(room).first(kRecordReadBytes), environment, out, output);
}
