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
#include "format/library_names.h"
#include "tools/cli/say.h"
#include "tools/report/quoted_name.h"
#include "layout/band.h"
#include "format/library_format.h"
#include "tools/cli/command_line.h"
#include "tools/convert/library_build.h"
#include "tools/readers/library_check.h"
#include "tools/readers/library_dump.h"
#include "tools/readers/library_show.h"
#include "tools/convert/library_image.h"
#include "tools/files/library_writer.h"
#include "tools/files/output_paths.h"
#include "format/text_form.h"
#include "tools/convert/text_decoding.h"
#include "tools/convert/text_input.h"
#include "tools/report/verdict.h"

namespace {

constexpr char kIntroduction[] =
    "       veltis21-lib --help | --version\n"
    "       veltis21-lib COMMAND --help\n"
    "\n"
    "Builds, checks and dumps the quote libraries that veltis21 shows.\n"
    "\n";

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

static_assert(kMaxEntries == 16384 && INT16_MAX == 32767 && kHeaderTextBytes == 8 && kBandColumns == 80 &&
                  kFirstRowColumns == 79 && kTextTabStop == 8,
              "the help names these limits");

// Standard output that could not be written (a full disk, a closed descriptor) is a
// failure, whatever the command did.
int finish(Verdict verdict) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    say(stderr, "standard output cannot be written");
    return static_cast<int>(Verdict::failed);
  }
  return static_cast<int>(verdict);
}

// The message, then where the help is: the command's own where one was named.
Verdict usage_error(const std::string& message, std::string_view command = {}) {
  say(stderr, "%s", message.c_str());
  if (command.empty()) {
    std::fputs("Try 'veltis21-lib --help'.\n", stderr);
  } else {
    std::fprintf(stderr, "Try 'veltis21-lib %.*s --help'.\n", static_cast<int>(command.size()), command.data());
  }
  return Verdict::failed;
}

void print_problem(const std::vector<InputText>& inputs, const BuildProblem& p, const char* prefix) {
  const std::string name = shown_name(inputs[static_cast<size_t>(p.input)].name);
  if (p.column > 0) {
    say(stderr, "%s:%d:%d: %s%s", name.c_str(), p.line, p.column, prefix, describe(p).c_str());
  } else {
    say(stderr, "%s:%d: %s%s", name.c_str(), p.line, prefix, describe(p).c_str());
  }
}

void print_problems(const std::vector<InputText>& inputs, const ProblemList& problems, const char* prefix) {
  for (const BuildProblem& p : problems.listed()) print_problem(inputs, p, prefix);
  if (problems.unlisted() > 0) say(stderr, "... and %zu more", problems.unlisted());
}

const char* plural(size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// The summary of a refusal: how many problems of each kind, and what lets each through,
// of the options not given already.
void print_way_out(const ProblemList& problems, const BuildOptions& options) {
  // Only --skip lets the other kinds through.
  const size_t characters = problems.count(ProblemKind::invalid_utf8) + problems.count(ProblemKind::no_form) +
                            problems.count(ProblemKind::control_glyph) + problems.count(ProblemKind::bare_control);
  const size_t wide = problems.count(ProblemKind::too_wide);
  const size_t headers = problems.count(ProblemKind::header_too_small);
  if (characters > 0)
    say(stderr, "%zu %s that cannot be shown%s", characters, plural(characters, "character", "characters"),
        options.replace ? "" : ": --replace puts the closest form, or \"?\", in their place");
  if (problems.count(ProblemKind::invalid_utf8) > 0 && options.charset.empty())
    say(stderr, "a text that is not UTF-8 is read in its own character set with --charset=NAME (ISO-8859-1, CP1252, "
                "CP437)");
  if (wide > 0) {
    std::string ways;
    auto way = [&ways](bool given, const char* text) {
      if (!given) ways += (ways.empty() ? ": " : "; ") + std::string(text);
    };
    way(options.wrap || options.break_words, "--wrap folds them at spaces");
    way(options.expand_tabs, "--expand-tabs lays tabs out at their stops");
    way(options.break_words, "--break-words also breaks words");
    say(stderr, "%zu %s wider than the band%s", wide, plural(wide, "line", "lines"), ways.c_str());
  }
  if (headers > 0)
    say(stderr, "%zu %s whose number and length do not fit a record header%s", headers,
        plural(headers, "quotation", "quotations"),
        options.fit_headers ? "" : ": --fit-headers numbers the quotations so that they fit");
  say(stderr, "--skip leaves out every quotation that cannot be stored");
}

// build's options: how each is written, its help, and what it sets.
const std::vector<CommandOption> kBuildOptions = {
    {"expand-tabs", 't', false,
     "  -t, --expand-tabs  lay tabs out at 8-column stops, as the text was written\n"
     "                     (without it a tab is 8 spaces wherever it falls)\n",
     [](BuildOptions& o, long) { o.expand_tabs = true; }},
    {"wrap", 'w', false,
     "  -w, --wrap         fold lines wider than the band at spaces, keeping their\n"
     "                     indentation; a line with no space to fold at stays a problem\n",
     [](BuildOptions& o, long) { o.wrap = true; }},
    {"break-words", 'b', false,
     "  -b, --break-words  fold as --wrap does, and break a word (a long address, a row\n"
     "                     of art) where it reaches the band's edge\n",
     [](BuildOptions& o, long) { o.break_words = true; }},
    {"replace", 'r', false,
     "  -r, --replace      put the closest form (-- for a dash, EUR for the euro sign)\n"
     "                     for each character that cannot be shown, or \"?\" if none\n",
     [](BuildOptions& o, long) { o.replace = true; }},
    {"fit-headers", 'f', false,
     "  -f, --fit-headers  number the quotations so that every record header fits:\n"
     "                     a long quotation moves ahead only as far as it must\n",
     [](BuildOptions& o, long) { o.fit_headers = true; }},
    {"skip", 's', false, "  -s, --skip         leave out the quotations that cannot be stored, naming each\n",
     [](BuildOptions& o, long) { o.skip = true; }},
    {"unique", 'u', false,
     "  -u, --unique       store only the first of quotations that are the same\n",
     [](BuildOptions& o, long) { o.unique = true; }},
    {"unique-loosely", 'U', false,
     "  -U, --unique-loosely\n"
     "                     as --unique, and quotations that differ only in runs of\n"
     "                     spaces and line ends, or in letter case, are the same too\n",
     [](BuildOptions& o, long) { o.unique = true, o.alike = Alike::loosely; }},
    {"verbose", 'v', false, "  -v, --verbose      name every character replaced, every quotation left out, and\n"
     "                     every quotation that repeats one before it\n",
     [](BuildOptions& o, long) { o.verbose = true; }},
    {"quiet", 'q', false, "  -q, --quiet        say only what refuses the build: no summary, no note\n",
     [](BuildOptions& o, long) { o.quiet = true; }},
    {"charset", 0, false,
     "      --charset=NAME the texts are in that character set, as iconv names it\n"
     "                     (ISO-8859-1, CP1252, CP437), not UTF-8\n",
     nullptr, [](BuildOptions& o, const std::string& name) { o.charset = name; }},
    {"max-lines", 0, true,
     "      --max-lines=N, --min-lines=N, --max-chars=N, --min-chars=N\n"
     "                     keep only the quotations of at most (or at least) N lines\n"
     "                     or characters, as stored\n",
     [](BuildOptions& o, long n) { o.length.max_lines = n; }},
    {"min-lines", 0, true, nullptr, [](BuildOptions& o, long n) { o.length.min_lines = n; }},
    {"max-chars", 0, true, nullptr, [](BuildOptions& o, long n) { o.length.max_characters = n; }},
    {"min-chars", 0, true, nullptr, [](BuildOptions& o, long n) { o.length.min_characters = n; }},
};

BuildOptions build_options(const CommandLine& line) {
  BuildOptions options;
  for (const GivenOption& given : line.options) {
    if (given.option->set_text != nullptr) given.option->set_text(options, given.text);
    if (given.option->set != nullptr) given.option->set(options, given.number);
  }
  return options;
}

// Whether the text that dump writes of these quotations would be refused as no text: a
// library is judged as it is stored, so that every library that build writes dumps to a
// text that builds it again.
bool dump_looks_binary(const BuildResult& result) {
  constexpr size_t kJudged = 65536;
  std::string text;
  SpoolWindow window(result.bodies);
  for (const StoredQuotation& q : result.stored) {
    if (text.size() > kJudged) break;
    const char* body = result.records ? result.records->body(q.place, q.length) : window.body(q.place, q.length);
    if (body != nullptr) append_text_form(text, {body, static_cast<size_t>(q.length)});
    text += "\n%\n";
  }
  return looks_binary(text);
}

// What a build did besides storing: the quotations left out, and the characters and lines
// given another form.
void report_build_summary(const std::vector<InputText>& inputs, const BuildResult& result, const BuildOptions& options,
                          const std::string& all) {
  if (!options.on_skipped) print_problems(inputs, result.skipped, "quotation left out: ");
  if (!result.skipped.empty())
    say(stderr, "%s: %zu %s left out", all.c_str(), result.skipped.size(),
                 plural(result.skipped.size(), "quotation", "quotations"));
  if (result.empty > 0)
    say(stderr, "%s: %d empty %s (a \"%%\" line right after another) left out", all.c_str(), result.empty,
        plural(static_cast<size_t>(result.empty), "quotation", "quotations"));
  if (result.left_out_by_length > 0)
    say(stderr, "%s: %d %s left out by %s length", all.c_str(), result.left_out_by_length,
        plural(static_cast<size_t>(result.left_out_by_length), "quotation", "quotations"),
        result.left_out_by_length == 1 ? "its" : "their");
  if (result.transliterated > 0)
    say(stderr, "%s: %d %s given the closest form that code page 437 has", all.c_str(), result.transliterated,
        result.transliterated == 1 ? "character" : "characters");
  if (result.replaced > 0)
    say(stderr, "%s: %d %s replaced with ?", all.c_str(), result.replaced,
                 result.replaced == 1 ? "character" : "characters");
  if (result.folded_lines > 0)
    say(stderr, "%s: %d %s folded in %d %s", all.c_str(), result.folded_lines,
                 result.folded_lines == 1 ? "line" : "lines", result.folded_quotations,
                 result.folded_quotations == 1 ? "quotation" : "quotations");
  if (result.duplicates > 0 && result.problems.empty()) {
    const size_t n = static_cast<size_t>(result.duplicates);
    if (!options.unique) {
      say(stderr, "%s: %zu %s one before %s: --unique keeps only the first of each", all.c_str(), n,
          plural(n, "quotation repeats", "quotations repeat"), plural(n, "it", "them"));
    } else {
      say(stderr, "%s: %zu %s one before %s%s left out", all.c_str(), n,
          plural(n, "quotation that repeats", "quotations that repeat"), plural(n, "it", "them"),
          options.alike == Alike::loosely ? ", but for spaces and case," : "");
    }
  }
  if (result.renumbered > 0)
    say(stderr, "%s: %d %s numbered ahead of their place so that their headers fit",
                 all.c_str(), result.renumbered, result.renumbered == 1 ? "quotation" : "quotations");
}

Verdict run_build(const CommandLine& line) {
  BuildOptions options = build_options(line);
  std::vector<std::string> paths = line.operands;
  if (std::count(paths.begin(), paths.end(), "-") > 1) return usage_error("standard input (-) can be read only once", "build");
  if (paths.size() < 3) return usage_error("build needs QUOTES.txt... OUT.quo OUT.idx", "build");
  const std::string quote_path = paths[paths.size() - 2], index_path = paths.back();
  paths.resize(paths.size() - 2);
  if (quote_path == "-" || index_path == "-")
    return usage_error("- is standard input, which is read, not written: name the files to write", "build");
  if (!TextDecoding(options.charset).usable())
    return usage_error("--charset names no character set that iconv knows: '" + options.charset + "'", "build");
  // The outputs are looked at first: a folder that is not there is said before any text
  // is read, not after the summary of a build that could never be written.
  std::unique_ptr<RecordStream> records;
  std::string quote_folder;
  {
    LibraryPair pair;
    std::string unusable;
    if (!resolve_pair(quote_path, index_path, pair, unusable)) {
      say(stderr, "%s; nothing written", unusable.c_str());
      return Verdict::failed;
    }
    // Where the numbers are known as the quotations come, the quote file is written as
    // they are stored, unnamed in its folder until the pair is replaced.
    quote_folder = pair.quote().folder;
    if (!options.fit_headers && !options.unique) records = RecordStream::open_in(quote_folder);
  }
  if (!options.quiet && library_names_look_swapped(quote_path, index_path))
    say(stderr, "warning: %s and %s look swapped: the quote file is named first, then its index",
        quoted_name(quote_path).c_str(), quoted_name(index_path).c_str());
  std::string notes;
  const std::vector<InputText> inputs = gather_inputs(paths, notes);
  std::vector<std::string> names;
  std::vector<std::optional<FileIdentity>> identities;
  for (const InputText& input : inputs) {
    names.push_back(input.name);
    identities.push_back(input.identity);
  }
  const std::string conflict = output_conflict(names, identities, quote_path, index_path);
  if (!conflict.empty()) {
    say(stderr, "%s", conflict.c_str());
    return Verdict::failed;
  }
  if (!options.quiet) say_lines(stderr, notes);
  if (options.quiet) options.verbose = false;
  options.on_replacement = [&inputs](const Replacement& r) {
    char character[16] = "a byte";
    if (r.valid) std::snprintf(character, sizeof character, "U+%04X", static_cast<unsigned>(r.character));
    // The form is code page 437 bytes, said as the text that dump gives of them.
    std::string form;
    append_text_form(form, r.form);
    say(stderr, "%s:%d:%d: %s replaced with %s", shown_name(inputs[static_cast<size_t>(r.input)].name).c_str(), r.line,
        r.column, r.valid ? character : "a byte that is not UTF-8", form.c_str());
  };
  if (options.verbose) {
    options.on_duplicate = [&inputs, unique = options.unique](TextPlace place, TextPlace first) {
      say(stderr, "%s:%d: %s %s:%d", shown_name(inputs[static_cast<size_t>(place.input)].name).c_str(), place.line,
          unique ? "quotation left out: it repeats" : "this quotation repeats",
          shown_name(inputs[static_cast<size_t>(first.input)].name).c_str(), first.line);
    };
    options.on_skipped = [&inputs](const BuildProblem& p) { print_problem(inputs, p, "quotation left out: "); };
    options.on_empty = [&inputs](TextPlace place) {
      say(stderr, "%s:%d: quotation left out: it is empty (a \"%%\" line right after another)",
          shown_name(inputs[static_cast<size_t>(place.input)].name).c_str(), place.line);
    };
  }
  QuotationConverter converter(options, std::move(records), quote_folder);
  std::vector<size_t> read;  // the inputs that were texts
  size_t strfile_indexes = 0;
  {
    // The first read of a text takes all of its first 64 KiB, which judge it.
    std::vector<char> room(65536);
    for (size_t i = 0; i < inputs.size(); ++i) {
      std::string error;
      bool skipped = false;
      const Verdict status =
          read_text(inputs[i], static_cast<int>(i), converter, room, options.charset, skipped, error);
      if (status == Verdict::success && skipped && error.empty()) {
        ++strfile_indexes;
        continue;
      }
      if (status != Verdict::success || (skipped && !options.quiet)) say_lines(stderr, error);
      if (status != Verdict::success) return status;
      if (!skipped) read.push_back(i);
    }
  }
  if (strfile_indexes > 0 && options.verbose)
    say(stderr, "%zu strfile %s (.dat) left out, as fortune leaves them", strfile_indexes,
        plural(strfile_indexes, "index", "indexes"));
  const std::string all = read.size() == 1 ? shown_name(inputs[read[0]].name) : std::to_string(read.size()) + " texts";
  const BuildResult result = converter.finish();
  print_problems(inputs, result.problems, "");
  if (!options.quiet) report_build_summary(inputs, result, options, all);
  if (!result.problems.empty()) {
    say(stderr, "%s: %zu %s; nothing written", all.c_str(), result.problems.size(),
                 plural(result.problems.size(), "problem", "problems"));
    print_way_out(result.problems, options);
    return Verdict::refused;
  }
  if (result.stored.empty()) {
    say(stderr, "%s: no quotation to store; nothing written", all.c_str());
    return Verdict::refused;
  }
  // The quote file written as the quotations were stored fails as the writer's would.
  if (result.records && !result.records->usable()) {
    say(stderr, "%s: the new file beside it cannot be written: %s; nothing written", quoted_name(quote_path).c_str(),
        std::strerror(result.records->error()));
    return Verdict::failed;
  }
  if (!result.bodies.usable()) {
    say(stderr, "%s: the quotations cannot be kept while they are built: %s; nothing written", all.c_str(),
        std::strerror(result.bodies.error()));
    return Verdict::failed;
  }
  if (dump_looks_binary(result)) {
    say(stderr,
        "%s: the quotations stored would hold so many NUL bytes (U+0000) that their dump would not read back as a "
        "text; nothing written",
        all.c_str());
    return Verdict::refused;
  }
  std::string error;
  notes.clear();
  const bool written = write_library(LibraryImage(result), quote_path, index_path, error, notes,
                                     standard_error_report());
  if (!options.quiet) say_lines(stderr, notes);
  if (!written) {
    say(stderr, "%s", error.c_str());
    return Verdict::failed;
  }
  return Verdict::success;
}

Verdict run_show(const CommandLine& line) {
  const std::vector<std::string>& words = line.operands;
  long n = 0;
  // A number too large for a long is still one, and no entry's.
  if (!read_number(words[2].c_str(), n)) return usage_error("show needs an entry number N, not '" + words[2] + "'", "show");
  const std::string given = words[2].substr(words[2].find_first_not_of(" \t\n\v\f\r"));
  return show_entry(words[0].c_str(), words[1].c_str(), n, given, stdout, standard_error_report());
}

// Whether the option of that name was given.
bool given(const CommandLine& line, std::string_view name) {
  return std::any_of(line.options.begin(), line.options.end(),
                     [name](const GivenOption& g) { return g.option->name == name; });
}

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

Verdict run_dump(const CommandLine& line) {
  // The dump writes its text 64 KiB at a time: through no buffer of the C library's,
  // which would copy it all once more.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return dump_library(line.operands[0].c_str(), line.operands[1].c_str(), stdout, standard_error_report());
}

Verdict run_recover(const CommandLine& line) {
  const std::vector<std::string>& words = line.operands;
  std::string report;
  const Mending mended = recover_library(words[0], words[1], report, standard_error_report());
  if (mended == Mending::not_ours) {
    say_lines(stderr, report);
    return Verdict::failed;
  }
  if (report.empty()) report = quoted_name(words[0]) + ", " + quoted_name(words[1]) + ": nothing to recover\n";
  std::fputs(report.c_str(), stdout);
  return mended == Mending::done ? Verdict::success : Verdict::refused;
}

// A command of the toolkit, whole: its name, its operands and how many (build counts
// its own), whether its options may come among its operands, its options, what its help
// says (a summary, then after the options, then a note), its exit statuses, and what
// runs it. The help, each command's and the whole, is made from these rows.
struct Command {
  std::string_view name;
  std::string_view operands;
  size_t least_operands;
  size_t most_operands;
  bool options_among_operands;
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
     "                     at each line, . not across a line end; no back-references\n",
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

void put(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// "veltis21-lib NAME [OPTIONS] OPERANDS"
std::string usage_of(const Command& c) {
  return "veltis21-lib " + std::string(c.name) + (c.options->empty() ? "" : " [OPTIONS]") + " " + std::string(c.operands);
}

// The summary and the options' lines.
void put_description(const Command& c) {
  put(c.summary);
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

void put_whole_help() {
  bool first = true;
  for (const Command& c : kCommands) {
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
  std::string error;
  if (!parse_command_line(command.name, words, *command.options, command.options_among_operands, line, error))
    return usage_error(error, command.name);
  // Options may also follow all the operands: one given among them (a TEXT that starts
  // with "-") is still an operand.
  if (!command.options_among_operands && line.operands.size() > command.most_operands) {
    const std::vector<std::string> after(line.operands.begin() + static_cast<std::ptrdiff_t>(command.most_operands),
                                         line.operands.end());
    line.operands.resize(command.most_operands);
    CommandLine rest;
    if (!parse_command_line(command.name, after, *command.options, false, rest, error))
      return usage_error(error, command.name);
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
// file.
[[noreturn]] void out_of_memory() {
  static const char kMessage[] = "veltis21-lib: not enough memory\n";
  ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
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
