#include "driver/invocation.h"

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
int open_for_reading(const char* path, struct stat& info, bool by_path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if ((by_path ? stat(path, &info) : fstat(fd, &info)) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

void report_cannot_open(ProgramOutput& output, std::string_view what, const char* path) {
  output.write("Can't open quote ");
  output.write(what);
  output.write(" file ");
  output.write(path);
  output.fail(" . \n", kCannotOpenStatus);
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
  files.quote = open_for_reading(options.quote_path, files.quote_info, false);
  if (files.quote < 0) report_cannot_open(output, "source", options.quote_path);
  files.index = open_for_reading(options.index_path, files.index_info, true);
  if (files.index < 0) report_cannot_open(output, "index", options.index_path);
  return files;
}
