#include "tools/cli/command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <getopt.h>

bool read_number(const char* text, long& number) {
  char* end = nullptr;
  errno = 0;
  number = std::strtol(text, &end, 10);
  const bool digits = end != text && std::isdigit(static_cast<unsigned char>(end[-1]));
  return digits && *end == '\0';
}

namespace {

constexpr int kHelpCode = 'h';
// Options without a letter are told apart by codes past any byte.
constexpr int kFirstLongCode = 256;

int code_of(const std::vector<CommandOption>& known, size_t i) {
  return known[i].letter != 0 ? known[i].letter : kFirstLongCode + static_cast<int>(i);
}

// An option's number: 0 or more, and within a long.
bool parse_option_number(const char* text, long& number) {
  return read_number(text, number) && errno == 0 && number >= 0;
}

const CommandOption* option_of(const std::vector<CommandOption>& known, int code) {
  for (size_t i = 0; i < known.size(); ++i)
    if (code_of(known, i) == code) return &known[i];
  return nullptr;
}

std::string name_of(const CommandOption& option) { return "--" + std::string(option.name); }

// What getopt_long(3) found wrong: code is what it returned, missing a ':' for an
// option without its number, and a '?' for an option it does not know, or knows but
// not with a value; optopt then names the option, or is 0 for an unknown long one, which
// is the last word read.
std::string mistake(std::string_view command, const std::vector<CommandOption>& known, int code, int option_code,
                    const char* last_word) {
  const std::string where = " for " + std::string(command);
  if (const CommandOption* known_one = option_of(known, option_code); known_one != nullptr)
    return "option " + name_of(*known_one) + where +
           (code == ':' ? (known_one->set_text != nullptr ? " needs a value" : " needs a number") : " takes no value");
  if (option_code == kHelpCode) return "option --help" + where + " takes no value";
  if (option_code != 0) return "unknown option" + where + ": -" + std::string(1, static_cast<char>(option_code));
  const std::string_view word(last_word);
  const std::string_view given = word.substr(2, word.find('=') == std::string_view::npos ? word.npos : word.find('=') - 2);
  std::string matches;
  int count = 0;
  for (const CommandOption& s : known) {
    if (std::string_view(s.name).substr(0, given.size()) != given) continue;
    matches += (count++ == 0 ? "" : ", ") + name_of(s);
  }
  if (count > 1) return "ambiguous option" + where + ": " + std::string(word) + " could be " + matches;
  return "unknown option" + where + ": " + std::string(word);
}

}  // namespace

std::string parse_command_line(std::string_view command, const std::vector<std::string>& words,
                               const std::vector<CommandOption>& known, bool permute, CommandLine& line) {
  // getopt_long(3) takes argv as C strings, the command's name first.
  std::vector<std::string> argv_words{std::string(command)};
  argv_words.insert(argv_words.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& w : argv_words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::string letters = permute ? ":" : "+:";
  std::vector<option> table;
  for (size_t i = 0; i < known.size(); ++i) {
    const bool takes_value = known[i].takes_number || known[i].set_text != nullptr;
    table.push_back({known[i].name, takes_value ? required_argument : no_argument, nullptr, code_of(known, i)});
    if (known[i].letter != 0) letters += std::string(1, known[i].letter) + (takes_value ? ":" : "");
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
      return mistake(command, known, code, optopt, argv[static_cast<size_t>(optind - 1)]);
    }
    if (code == kHelpCode) {
      line.help = true;
      continue;
    }
    for (size_t i = 0; i < known.size(); ++i) {
      if (code_of(known, i) != code) continue;
      GivenOption given{&known[i], 0, known[i].set_text != nullptr ? std::string(optarg) : std::string()};
      if (known[i].takes_number && !parse_option_number(optarg, given.number)) {
        return "option " + name_of(known[i]) + " for " + std::string(command) + " needs a number of 0 or more, not '" +
               optarg + "'";
      }
      line.options.push_back(given);
    }
  }
  for (int i = optind; i < argc; ++i) line.operands.emplace_back(argv[static_cast<size_t>(i)]);
  return {};
}
