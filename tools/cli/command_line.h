#pragma once

#include <string>
#include <string_view>
#include <vector>

// An option a command takes: its long name, its letter (0 for none), and whether a
// number follows it.
struct CommandOption {
  const char* name;
  char letter;
  bool takes_number;
};

struct GivenOption {
  const CommandOption* option;
  long number;  // when it takes one
};

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> operands;
  bool help = false;  // -h or --help
};

// Parses a command's words as getopt_long(3) does: letters may be bundled (-twr), a
// long name may be cut to any unique start (--wra), "--" ends the options, and "-" is an
// operand. With permute, options may come among the operands; without it they end at
// the first operand, so that an operand may start with "-". -h and --help are
// every command's. On a mistake, error says what it is.
bool parse_command_line(std::string_view command, const std::vector<std::string>& words,
                        const std::vector<CommandOption>& known, bool permute, CommandLine& line, std::string& error);
