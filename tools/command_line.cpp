#include "tools/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <getopt.h>

namespace {

constexpr int kHelpCode = 'h';
// Options without a letter are told apart by codes past any byte.
constexpr int kFirstLongCode = 256;

int code_of(const std::vector<OptionSpec>& specs, size_t i) {
  return specs[i].letter != 0 ? specs[i].letter : kFirstLongCode + static_cast<int>(i);
}

bool parse_number(const char* text, long& number) {
  char* end = nullptr;
  errno = 0;
  number = std::strtol(text, &end, 10);
  return *text != '\0' && *end == '\0' && errno == 0 && number >= 0;
}

const OptionSpec* spec_of(const std::vector<OptionSpec>& specs, int code) {
  for (size_t i = 0; i < specs.size(); ++i)
    if (code_of(specs, i) == code) return &specs[i];
  return nullptr;
}

std::string name_of(const OptionSpec& spec) { return "--" + std::string(spec.name); }

// What getopt_long(3) found wrong: code is what it returned, missing a ':' for an
// option without its number, and a '?' for an option it does not know, or knows but
// not with a value; optopt then names the option, or is 0 for an unknown long one, which
// is the last word read.
std::string mistake(std::string_view command, const std::vector<OptionSpec>& specs, int code, int option,
                    const char* last_word) {
  const std::string where = " for " + std::string(command);
  if (const OptionSpec* spec = spec_of(specs, option); spec != nullptr)
    return "option " + name_of(*spec) + where + (code == ':' ? " needs a number" : " takes no value");
  if (option == kHelpCode) return "option --help" + where + " takes no value";
  if (option != 0) return "unknown option" + where + ": -" + std::string(1, static_cast<char>(option));
  const std::string_view word(last_word);
  const std::string_view given = word.substr(2, word.find('=') == std::string_view::npos ? word.npos : word.find('=') - 2);
  std::string matches;
  int count = 0;
  for (const OptionSpec& s : specs) {
    if (std::string_view(s.name).substr(0, given.size()) != given) continue;
    matches += (count++ == 0 ? "" : ", ") + name_of(s);
  }
  if (count > 1) return "ambiguous option" + where + ": " + std::string(word) + " could be " + matches;
  return "unknown option" + where + ": " + std::string(word);
}

}  // namespace

bool parse_command_line(std::string_view command, const std::vector<std::string>& words,
                        const std::vector<OptionSpec>& specs, bool permute, CommandLine& line, std::string& error) {
  // getopt_long(3) takes argv as C strings, the command's name first.
  std::vector<std::string> argv_words{std::string(command)};
  argv_words.insert(argv_words.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& w : argv_words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::string letters = permute ? ":" : "+:";
  std::vector<option> table;
  for (size_t i = 0; i < specs.size(); ++i) {
    const int argument = specs[i].takes_number ? required_argument : no_argument;
    table.push_back({specs[i].name, argument, nullptr, code_of(specs, i)});
    if (specs[i].letter != 0) letters += std::string(1, specs[i].letter) + (specs[i].takes_number ? ":" : "");
  }
  table.push_back({"help", no_argument, nullptr, kHelpCode});
  letters += "h";
  table.push_back({nullptr, 0, nullptr, 0});

  // The C library keeps its place in globals: they are set for a fresh scan.
  optind = 0;
  opterr = 0;
  const int argc = static_cast<int>(argv.size()) - 1;
  for (int code; (code = getopt_long(argc, argv.data(), letters.c_str(), table.data(), nullptr)) != -1;) {
    if (code == '?' || code == ':') {
      error = mistake(command, specs, code, optopt, argv[static_cast<size_t>(optind - 1)]);
      return false;
    }
    if (code == kHelpCode) {
      line.help = true;
      continue;
    }
    for (size_t i = 0; i < specs.size(); ++i) {
      if (code_of(specs, i) != code) continue;
      GivenOption given{&specs[i], 0};
      if (specs[i].takes_number && !parse_number(optarg, given.number)) {
        error = "option " + name_of(specs[i]) + " for " + std::string(command) + " needs a number of 0 or more, not '" +
                optarg + "'";
        return false;
      }
      line.options.push_back(given);
    }
  }
  for (int i = optind; i < argc; ++i) line.operands.emplace_back(argv[static_cast<size_t>(i)]);
  return true;
}
