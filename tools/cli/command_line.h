#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/convert/build_options.h"

// An option a command takes: its long name, its letter (0 for none), whether a number
// follows it, its lines in the command's help (none where an option before it speaks
// for it too), and what it sets.
struct CommandOption {
  const char* name;
  char letter;
  bool takes_number;
  const char* help;
  // What it sets of build's options; null for another command's option, which its
  // command asks for by name.
  void (*set)(BuildOptions& options, long number);
  // For an option that takes a word (--charset=NAME): what it sets of build's options.
  void (*set_text)(BuildOptions& options, const std::string& text) = nullptr;
};

struct GivenOption {
  const CommandOption* option;
  long number;       // when it takes one
  std::string text;  // when it takes a word
};

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> operands;
  bool help = false;  // -h or --help
};

// A number as strtol(3) reads it, leading blanks and a sign and all, but to the end:
// " 1" is 1, "1 " is no number. One too large for a long is held at LONG_MAX or
// LONG_MIN, with errno set to ERANGE.
bool read_number(const char* text, long& number);

// Parses a command's words as getopt_long(3) does: letters may be bundled (-twr), a
// long name may be cut to any unique start (--wra), "--" ends the options, and "-" is an
// operand. With permute, options may come among the operands; without it they end at
// the first operand, so that an operand may start with "-". -h and --help are
// every command's. Returns the mistake, or empty.
std::string parse_command_line(std::string_view command, const std::vector<std::string>& words,
                               const std::vector<CommandOption>& known, bool permute, CommandLine& line);
