#pragma once

#include <sys/stat.h>

class ProgramOutput;

// The command line, by position: the quote file, the index file, and any third word,
// whose presence alone turns the quote number on. Later words are ignored.
struct RunOptions {
  const char* quote_path = nullptr;
  const char* index_path = nullptr;
  bool show_number = false;
};

// False when fewer than two words follow the program's name.
bool read_command_line(int argc, char** argv, RunOptions& options);

// The two library files, open for reading until the process ends, with what the file
// system said of them when they were opened: fstat(2) of the quote file, stat(2) of the
// index path, whose size gives the entry count.
struct LibraryFiles {
  int quote = -1;
  int index = -1;
  struct stat quote_info {};
  struct stat index_info {};
};

// Opens the quote file, then the index file; a file that cannot be opened for reading,
// a directory among them, ends the run with its message. The index file is not tried
// when the quote file fails.
LibraryFiles open_library(const RunOptions& options, ProgramOutput& output);
