#include "driver/invocation.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/string_slice.h"
#include "driver/program_output.h"

namespace {

constexpr std::string_view kCannotOpenQuotes = "Can't open quote source file %s . \n";
constexpr std::string_view kCannotOpenIndex = "Can't open quote index file %s . \n";

// A word such as -N or --number, which a user of fortune puts first: not "-" (standard
// input, to a shell) nor "--" (the end of the options).
bool looks_like_an_option(const char* word) {
  if (word[0] != '-' || word[1] == '\0') return false;
  return !(word[1] == '-' && word[2] == '\0');
}

// The message on standard output, as it always was; the reason on standard error, as
// Unix tools give it.
[[noreturn]] void report_cannot_open(ProgramOutput& output, std::string_view message, const char* path,
                                     int error) {
  const size_t mark = message.find("%s");
  output.write(slice(message, 0, mark));
  output.write(path);
  output.write(slice(message, mark + 2));
  if (!looks_like_an_option(path)) output.fail_with_reason(path, std::strerror(error), ExitStatus::cannot_open);
  // An option first, as fortune takes it.
  output.hint({path, ": ", std::strerror(error)});
  output.hint({"the word for the number goes after the two names: veltis21 QUOTES INDEX ", path});
  output.exit_process(ExitStatus::cannot_open);
}

}  // namespace

bool read_command_line(int argc, char** argv, RunOptions& options) {
  if (argc < 3) return false;
  options.quote_path = argv[1];
  options.index_path = argv[2];
  options.show_number = argc >= 4;
  return true;
}

// A FIFO opens without waiting and is refused when it is positioned, before anything is
// read.
LibraryFiles open_library_files(const RunOptions& options, ProgramOutput& output) {
  LibraryFiles files;
  if (const int error = open_library_file(options.quote_path, files.quote); error != 0)
    report_cannot_open(output, kCannotOpenQuotes, options.quote_path, error);
  if (const int error = open_library_file(options.index_path, files.index); error != 0)
    report_cannot_open(output, kCannotOpenIndex, options.index_path, error);
  return files;
}
