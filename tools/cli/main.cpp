// veltis21-lib: builds, checks and dumps the quote libraries that veltis21 shows.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "base/standard_descriptors.h"
#include "tools/cli/say.h"
#include "tools/report/quoted_name.h"
#include "layout/band.h"
#include "format/library_format.h"
#include "tools/cli/build_command.h"
#include "tools/cli/command_line.h"
#include "tools/readers/library_check.h"
#include "tools/readers/library_dump.h"
#include "tools/readers/library_show.h"
#include "tools/files/library_writer.h"
#include "tools/report/verdict.h"

namespace {

// Runs one command for each start: main looks its first argument up in kCommands, run_command
// parses the remaining words, answers --help or checks the number of operands, then calls the
// function the row names. The six commands share the type Verdict, which finish turns into the
// exit status after it has flushed standard output. Building is the long path: options become
// BuildOptions, each text passes through one QuotationConverter, its BuildResult is judged, and
// write_library comes last. The constants here are the pieces from which both forms of the help
// are put together.
constexpr char kIntroduction[] =
    "       veltis21-lib --help | --version\n"
    "       veltis21-lib COMMAND --help\n"
    "\n"
    "Builds, checks and dumps the quote libraries that veltis21 shows.\n"
    "\n";

// The help texts go out through put, which calls fwrite, so a single "%" in them is plain text.
// The messages handed to say are formats, and there the same sign is written "%%".
constexpr char kBuildHelp[] =
    "build  reads quotations separated by lines that hold only \"%\" (UTF-8; a line ends\n"
    "       in LF, with any CRs before it) from each text in turn (- reads standard\n"
    "       input; a folder, the text files in it, in name order; a file named twice,\n"
    "       once), converts them to code page 437, numbers them 1, 2, 3, ... and writes\n"
    "       the quote file and its index. Every problem is named by file, line and\n"
    "       column (as shown with tab stops every 8 columns), and nothing is written.\n";
constexpr char kBuildRecipe[] = "       For a fortune collection: build -twbrf FOLDER OUT.quo OUT.idx\n";
constexpr char kCheckHelp[] =
    "check  follows every index entry and reports each damage found, then a summary\n"
    "       line; lines wider than the band, and what a stopped build left, are\n"
    "       warnings on standard error\n";
constexpr char kDumpHelp[] =
    "dump   writes the quotations back as text, UTF-8, in index order; for a library\n"
    "       that build wrote, the build of its dump gives both files again, byte for\n"
    "       byte\n";
constexpr char kShowHelp[] =
    "show   writes entry N (from 1, in index order) as text, after a line \"entry N\",\n"
    "       which ends \", quote # Q\" where the entry's quote number Q is not N\n";
constexpr char kFindHelp[] =
    "find   writes each entry whose text holds TEXT (UTF-8), as show does, with a\n"
    "       line \"%\" between them; a letter matches in either case where code page\n"
    "       437 has both, a character it lacks as --replace stores it (a dash as --,\n"
    "       the euro sign as EUR); an empty TEXT matches every entry\n";
constexpr char kRecoverHelp[] =
    "recover  mends what a build that was stopped (killed, or the power lost) left\n"
    "       beside the library: the pair it was replacing, whole, as it was before that\n"
    "       build, or after it if both files had been replaced; the next build into the\n"
    "       same folders does the same first\n";

// The header limits follow from the 8 characters: quotation 1,000 takes four and the space one,
// which leaves three digits for the length, so 999 bytes at most; quotation 10,000 leaves two
// digits, so 99. This text is the note of build's row: build's own help shows it after its
// options, the whole help after the descriptions of all commands.
constexpr char kLimitsHelp[] =
    "\n"
    "Limits: at most 16,384 quotations; a record header holds the number, a space and\n"
    "the length in 8 characters (from quotation 1,000 on a body must be shorter than\n"
    "1,000 bytes, from 10,000 on shorter than 100); a body holds at most 32,767 bytes;\n"
    "a line is at most 79 columns wide on a quotation's first line and 80 on the\n"
    "others; every character must have a code page 437 form.\n"
    "\n"
    "In the text, the control characters BEL, BS, TAB and CR stand for themselves and\n"
    "act on the screen (but CRs that end a line, which are part of its end); U+0000\n"
    "stands for byte 0; every other character is shown as its code page 437 glyph.\n";

// Carries its own heading because put_whole_help writes it as it is. The lists of single commands
// below have none: put_command_help writes "Exit status:" before them, so a heading added there
// would appear twice.
constexpr char kStatusHelp[] =
    "\n"
    "Exit status:\n"
    "  0  success; for check, the library is sound\n"
    "  1  build refused its input, check found damage, dump left damaged entries out,\n"
    "     show and find found nothing, or recover cannot mend a pair safely\n"
    "  2  a usage error, a file that cannot be read or written, a folder whose\n"
    "     lock check waited for in vain, a journal that is not this pair's own,\n"
    "     or for find, a damaged entry (each is named)\n";

constexpr char kBuildStatuses[] =
    "  0  the library is written\n"
    "  1  the input is refused (each problem is named), or holds no quotation to store\n"
    "  2  a usage error, a file that cannot be read or written, a stopped build that\n"
    "     cannot be mended, or a journal beside the pair that is not its own\n";
constexpr char kCheckStatuses[] =
    "  0  the library is sound\n"
    "  1  damage was found (each is named)\n"
    "  2  a usage error, a file that cannot be read, or a folder still locked after\n"
    "     10 seconds\n";
constexpr char kDumpStatuses[] =
    "  0  every entry is written\n"
    "  1  damaged entries were left out (each is named)\n"
    "  2  a usage error, or a file that cannot be read\n";
constexpr char kShowStatuses[] =
    "  0  the entry is written\n"
    "  1  there is no such entry, or it is damaged\n"
    "  2  a usage error, or a file that cannot be read\n";
constexpr char kFindStatuses[] =
    "  0  entries were found and written\n"
    "  1  none was found\n"
    "  2  a usage error, a file that cannot be read, or a damaged entry (each is named)\n";
constexpr char kRecoverStatuses[] =
    "  0  the pair is whole: mended, or nothing was left to mend\n"
    "  1  the pair cannot be mended safely (a file changed since)\n"
    "  2  a usage error, or a journal beside the pair that is not its own\n";

// The help spells these numbers out as text, which no constant can update. A changed limit stops
// the compilation here until the wording above and this condition are changed with it.
static_assert(kMaxEntries == 16384 && INT16_MAX == 32767 && kHeaderTextBytes == 8 && kBandColumns == 80 &&
                  kFirstRowColumns == 79 && kTextTabStop == 8,
              "the help names these limits");

// Standard output that could not be written (a full disk, a closed descriptor) is a
// failure, whatever the command did.
// The reason is the one the failed write left in errno: a flush's own, or, for a stream
// written unbuffered (dump), the last write's, which nothing but the command's own
// closing of its files follows.
int finish(Verdict verdict) {
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return static_cast<int>(verdict);
  const int reason = errno;
  if (reason != 0) {
    standard_error_report().line("standard output cannot be written: %s", std::strerror(reason));
  } else {
    standard_error_report().line("standard output cannot be written");
  }
  return static_cast<int>(Verdict::failed);
}

// run_command calls this with exactly three operands, the count in the row of kCommands, so
// words[2] needs no test. The same holds for the operands that the other commands index.
Verdict run_show(const CommandLine& line) {
  const std::vector<std::string>& words = line.operands;
  long n = 0;
  // A number too large for a long is still one, and no entry's.
  if (!read_number(words[2].c_str(), n)) return usage_error("show needs an entry number N, not '" + words[2] + "'", "show");
  // Keeps the number as it was typed, without leading white space, so that a message can show one
  // too large for n: "  7" gives "7". substr throws if there is nothing but white space, so this
  // stands after read_number has accepted the word.
  const std::string given = words[2].substr(words[2].find_first_not_of(" \t\n\v\f\r"));
  return show_entry(words[0].c_str(), words[1].c_str(), n, given, stdout, standard_error_report());
}

// Whether the option of that name was given.
bool given(const CommandLine& line, std::string_view name) {
  return std::any_of(line.options.begin(), line.options.end(),
                     [name](const GivenOption& g) { return g.option->name == name; });
}

// The rows of find's options set nothing; whether each was given is asked here by its long name.
// That finds -E too, as the short letter belongs to the same row.
Verdict run_find(const CommandLine& line) {
  const std::vector<std::string>& words = line.operands;
  FindRequest request;
  request.text = words[2];
  request.extended = given(line, "extended-regexp");
  request.form = given(line, "text") ? FoundForm::text : FoundForm::labelled;
  return find_entries(words[0].c_str(), words[1].c_str(), request, stdout, standard_error_report());
}

Verdict run_check(const CommandLine& line) {
  return check_library(line.operands[0].c_str(), line.operands[1].c_str(), stdout, standard_error_report());
}

// Replaces the large buffer that main gave to stdout. This has to happen before the first output,
// and it does: on the way here run_command prints nothing, since a request for help returns before
// the command is run.
Verdict run_dump(const CommandLine& line) {
  // The dump writes its text 64 KiB at a time: through no buffer of the C library's,
  // which would copy it all once more.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return dump_library(line.operands[0].c_str(), line.operands[1].c_str(), stdout, standard_error_report());
}

Verdict run_recover(const CommandLine& line) {
  const std::vector<std::string>& words = line.operands;
  KeptLines steps;
  const Mending mended = recover_library(words[0], words[1], steps.report(), standard_error_report());
  if (mended == Mending::not_ours) {
    standard_error_report().lines(steps.text());
    return Verdict::failed;
  }
  if (steps.empty()) {
    std::printf("%s, %s: nothing to recover\n", quoted_name(words[0]).c_str(), quoted_name(words[1]).c_str());
  } else {
    std::fputs(steps.text().c_str(), stdout);
  }
  return mended == Mending::done ? Verdict::success : Verdict::refused;
}

// A command of the toolkit, whole: its name, its operands and how many (build counts
// its own), whether its options may come among its operands, its options, what its help
// says (a summary, then after the options, then a note), its exit statuses, and what
// runs it. The help, each command's and the whole, is made from these rows.
struct Command {
  // The views in a row point at string literals and constants that last as long as the program, so
  // a row copies and owns no text.
  std::string_view name;
  std::string_view operands;
  // Both bounds are inclusive, and run_command tests them. build has 0 and SIZE_MAX, which let any
  // number through to the count in run_build.
  size_t least_operands;
  size_t most_operands;
  // If false, run_command parses twice: up to the operands, then whatever follows the last operand
  // the command can take.
  bool options_among_operands;
  // Must not be null, since the help and the parser follow it without a test; a command without
  // options points at kNoOptions.
  const std::vector<CommandOption>* options;
  std::string_view summary;
  std::string_view after_options;
  std::string_view note;
  std::string_view statuses;
  Verdict (*run)(const CommandLine& line);
};

const std::vector<CommandOption> kNoOptions;
const std::vector<CommandOption> kFindOptions = {
    {"extended-regexp", 'E', false,
     "  -E, --extended-regexp\n"
     "                     TEXT is a POSIX extended regular expression, as grep -E takes\n"
     "                     it, matched without regard to case on the text form: ^ and $\n"
     "                     at each line, matches within a line; no back-references\n",
     nullptr},
    {"text", 0, false,
     "      --text         write the entries found in the text form that dump writes and\n"
     "                     build reads, without their labels\n",
     nullptr},
};

// Only build's options may come among its operands: the others' operands may start
// with "-" (a TEXT to find, say) without a "--" before them; their options come before
// the operands, or after all of them.
const Command kCommands[] = {
    {"build", "QUOTES.txt... OUT.quo OUT.idx", 0, SIZE_MAX, true, &kBuildOptions, kBuildHelp, kBuildRecipe, kLimitsHelp,
     kBuildStatuses, run_build},
    {"check", "QUOTE INDEX", 2, 2, false, &kNoOptions, kCheckHelp, "", "", kCheckStatuses, run_check},
    {"dump", "QUOTE INDEX", 2, 2, false, &kNoOptions, kDumpHelp, "", "", kDumpStatuses, run_dump},
    {"show", "QUOTE INDEX N", 3, 3, false, &kNoOptions, kShowHelp, "", "", kShowStatuses, run_show},
    {"find", "QUOTE INDEX TEXT", 3, 3, false, &kFindOptions, kFindHelp, "", "", kFindStatuses, run_find},
    {"recover", "QUOTE INDEX", 2, 2, false, &kNoOptions, kRecoverHelp, "", "", kRecoverStatuses, run_recover},
};

// Writes by length, as a view need not end in a NUL. The result of fwrite is not looked at here: a
// failure stays marked on the stream, where finish finds it with ferror.
void put(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// "veltis21-lib NAME [OPTIONS] OPERANDS"
std::string usage_of(const Command& c) {
  // Gives "veltis21-lib check QUOTE INDEX" for a command without options and "veltis21-lib find
  // [OPTIONS] QUOTE INDEX TEXT" for one that has some.
  return "veltis21-lib " + std::string(c.name) + (c.options->empty() ? "" : " [OPTIONS]") + " " + std::string(c.operands);
}

// The summary and the options' lines.
void put_description(const Command& c) {
  put(c.summary);
  // Options explained together have their text in one row and null in the others: --max-lines
  // describes the other three length options as well.
  for (const CommandOption& o : *c.options)
    if (o.help != nullptr) put(o.help);
  put(c.after_options);
}

void put_command_help(const Command& c) {
  put("Usage: " + usage_of(c) + "\n\n");
  put_description(c);
  put(c.note);
  put("\nExit status:\n");
  put(c.statuses);
}

// Uses the same rows as the help of one command, so a command added to kCommands appears here by
// itself; its exit statuses do not, as kStatusHelp is written by hand for all commands together.
void put_whole_help() {
  bool first = true;
  for (const Command& c : kCommands) {
    // Seven spaces are as wide as "Usage: ", so the commands stand in one column. kIntroduction
    // begins with two more lines of that indentation and must follow directly.
    put((first ? "Usage: " : "       ") + usage_of(c) + "\n");
    first = false;
  }
  put(kIntroduction);
  for (const Command& c : kCommands) put_description(c);
  for (const Command& c : kCommands) put(c.note);
  put(kStatusHelp);
}

Verdict run_command(const Command& command, const std::vector<std::string>& words) {
  CommandLine line;
  if (const std::string mistake =
          parse_command_line(command.name, words, *command.options, command.options_among_operands, line);
      !mistake.empty())
    return usage_error(mistake, command.name);
  // Options may also follow all the operands: one given among them (a TEXT that starts
  // with "-") is still an operand.
  if (!command.options_among_operands && line.operands.size() > command.most_operands) {
    const std::vector<std::string> after(line.operands.begin() + static_cast<std::ptrdiff_t>(command.most_operands),
                                         line.operands.end());
    line.operands.resize(command.most_operands);
    CommandLine rest;
    if (const std::string mistake = parse_command_line(command.name, after, *command.options, false, rest);
        !mistake.empty())
      return usage_error(mistake, command.name);
    line.help = line.help || rest.help;
    line.options.insert(line.options.end(), rest.options.begin(), rest.options.end());
    line.operands.insert(line.operands.end(), rest.operands.begin(), rest.operands.end());
  }
  if (line.help) {
    put_command_help(command);
    return Verdict::success;
  }
  const std::string needs = std::string(command.name) + " needs " + std::string(command.operands);
  if (line.operands.size() > command.most_operands) return usage_error("too many arguments: " + needs, command.name);
  if (line.operands.size() < command.least_operands) return usage_error(needs, command.name);
  return command.run(line);
}

}  // namespace

// Whatever asks for memory that cannot be had: the program ends at once, cleanly. A
// build asks for its large memory (the texts, the library's image) before it touches a
// file. The message is written as it stands, past the report, whose printer would ask
// for memory itself.
[[noreturn]] void out_of_memory() {
  // Neither stdio nor std::string is used, since both may ask for memory themselves. The handler
  // must not return either: operator new would try again and call it over and over.
  static const char kMessage[] = "veltis21-lib: not enough memory\n";
  // The size of the array counts the closing NUL, which is not part of the message.
  ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
  // _exit leaves at once: no destructor runs and no stdio buffer is flushed, so nothing here can
  // ask for memory again.
  _exit(static_cast<int>(Verdict::failed));
}

int main(int argc, char** argv) {
  fill_closed_standard_descriptors();
  std::set_new_handler(out_of_memory);
  // A dump of a whole library goes out in large writes.
  static char output_buffer[1 << 16];
  std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
  if (argc < 2) return static_cast<int>(usage_error("no command given"));
  const std::string_view command = argv[1];
  const std::vector<std::string> words(argv + 2, argv + argc);
  if (command == "--help" || command == "-h") {
    put_whole_help();
    return finish(Verdict::success);
  }
  if (command == "--version") {
    std::puts("veltis21-lib " VELTIS_VERSION);
    return finish(Verdict::success);
  }
  // A write past the file-size limit (ulimit -f) then fails with its reason, and the
  // build cleans up, instead of being killed by SIGXFSZ.
  std::signal(SIGXFSZ, SIG_IGN);
  for (const Command& c : kCommands)
    if (c.name == command) return finish(run_command(c, words));
  return static_cast<int>(usage_error("unknown command: " + std::string(command)));
}
