// Plays a console script (see console_script.h) on whatever standard output is, the way
// the program itself chooses and sets up its display, then ends as the program does.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/display_setup.h"
#include "driver/program_output.h"
#include "tests/support/console_script.h"

int main(int argc, char** argv) {
  OutputBuffer out(STDOUT_FILENO);
  ProgramOutput output(out);
  DisplaySetup screen(out, output, read_run_environment(environ));
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string error;
  if (!play_console_script(screen.console, words, error)) {
    std::fprintf(stderr, "unknown script word: %s\n", error.c_str());
    return 2;
  }
  output.exit_process(ExitStatus::shown);
}
