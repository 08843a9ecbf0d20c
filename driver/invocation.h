#pragma once

#include "library/library_file.h"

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
// system said of them when they were opened: the quote file's size from the open file,
// the index's from the file at its path, as the entry count comes from that.
struct LibraryFiles {
  LibraryFile quote;
  LibraryFile index;
};

// Opens the quote file, then the index file; a file that cannot be opened for reading,
// a directory among them, ends the run with its message. The index file is not tried
// when the quote file fails.
LibraryFiles open_library_files(const RunOptions& options, ProgramOutput& output);
