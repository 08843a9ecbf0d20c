#include "driver/invocation.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/program_output.h"

namespace {

// A file that cannot be opened ends the run with status 1: the failure is not a success.
constexpr int kCannotOpenStatus = 1;

// Opened without waiting, so that a FIFO with no writer cannot hang the run; a FIFO
// is refused when it is positioned, before anything is read. A directory opens, but
// cannot be read, so it is refused here. The index is asked of by its path, as its size
// will be.
int open_for_reading(const char* path, struct stat& info, bool by_path, int& error) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if ((by_path ? stat(path, &info) : fstat(fd, &info)) != 0 || S_ISDIR(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    close(fd);
    return -1;
  }
  return fd;
}

constexpr std::string_view kCannotOpenQuotes = "Can't open quote source file %s . \n";
constexpr std::string_view kCannotOpenIndex = "Can't open quote index file %s . \n";

// The message on standard output, as it always was; the reason on standard error, as
// Unix tools give it.
[[noreturn]] void report_cannot_open(ProgramOutput& output, std::string_view message, const char* path,
                                     int error) {
  const size_t mark = message.find("%s");
  output.write(message.substr(0, mark));
  output.write(path);
  output.write(message.substr(mark + 2));
  output.fail_with_reason(path, std::strerror(error), kCannotOpenStatus);
}

}  // namespace

bool read_command_line(int argc, char** argv, RunOptions& options) {
  if (argc < 3) return false;
  options.quote_path = argv[1];
  options.index_path = argv[2];
  options.show_number = argc >= 4;
  return true;
}

LibraryFiles open_library(const RunOptions& options, ProgramOutput& output) {
  LibraryFiles files;
  int error = 0;
  files.quote = open_for_reading(options.quote_path, files.quote_info, false, error);
  if (files.quote < 0) report_cannot_open(output, kCannotOpenQuotes, options.quote_path, error);
  files.index = open_for_reading(options.index_path, files.index_info, true, error);
  if (files.index < 0) report_cannot_open(output, kCannotOpenIndex, options.index_path, error);
  return files;
}
