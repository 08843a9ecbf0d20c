/*
 * Runs the build command, from parsed options and operands to a written quote file and index, or
 * to a refusal that says why. The stages that can stop the run early return an optional Verdict,
 * where a value ends it and an empty one lets the next stage go on. Outputs are resolved before
 * the texts are gathered, the callbacks are set before the converter is made, and its finish()
 * yields the result that the summary, the refusal check and the writer share. Problems name a text
 * by its index in the list of inputs, which therefore has to keep its order throughout.
 */
#include "tools/cli/build_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format/library_names.h"
#include "format/text_form.h"
#include "tools/cli/say.h"
#include "tools/convert/library_build.h"
#include "tools/convert/library_image.h"
#include "tools/convert/text_decoding.h"
#include "tools/convert/text_input.h"
#include "tools/files/library_writer.h"
#include "tools/files/output_paths.h"
#include "tools/report/quoted_name.h"

namespace {

void print_problem(const std::vector<InputText>& inputs, const BuildProblem& p, const char* prefix) {
  const std::string name = shown_name(inputs[static_cast<size_t>(p.input)].name);
  // A column of 0 or below is left out of the message, which then reads "a.txt:12: ..." with the
  // line alone.
  if (p.column > 0) {
    standard_error_report().line("%s:%d:%d: %s%s", name.c_str(), p.line, p.column, prefix, describe(p).c_str());
  } else {
    standard_error_report().line("%s:%d: %s%s", name.c_str(), p.line, prefix, describe(p).c_str());
  }
}

void print_problems(const std::vector<InputText>& inputs, const ProblemList& problems, const char* prefix) {
  for (const BuildProblem& p : problems.listed()) print_problem(inputs, p, prefix);
  if (problems.unlisted() > 0) standard_error_report().line("... and %zu more", problems.unlisted());
}


// The summary of a refusal: how many problems of each kind, and what lets each through,
// of the options not given already.
void print_way_out(const ProblemList& problems, const BuildOptions& options) {
  // Only --skip lets the other kinds through.
  const size_t characters = problems.count(ProblemKind::invalid_utf8) + problems.count(ProblemKind::no_form) +
                            problems.count(ProblemKind::control_glyph) + problems.count(ProblemKind::bare_control);
  const size_t wide = problems.count(ProblemKind::too_wide);
  const size_t headers = problems.count(ProblemKind::header_too_small);
  // These four kinds are counted together because one option, --replace, is the advice for them;
  // once it is given, the count stands without a hint.
  if (characters > 0)
    standard_error_report().line("%zu %s that cannot be shown%s", characters, plural(characters, "character", "characters"),
        options.replace ? "" : ": --replace puts the closest form, or \"?\", in their place");
  // Such bytes are in the count above too, but they may mean a whole text in another character
  // set, so they get this second hint unless a set was named.
  if (problems.count(ProblemKind::invalid_utf8) > 0 && options.charset.empty())
    standard_error_report().line("a text that is not UTF-8 is read in its own character set with --charset=NAME (ISO-8859-1, CP1252, "
                "CP437)");
  if (wide > 0) {
    std::string ways;
    // Puts ": " before the first hint and "; " before later ones, and passes over an option
    // already given. With only --wrap given, the line ends ": --expand-tabs lays tabs out at their
    // stops; --break-words also breaks words"; with all three given, ways stays empty.
    auto way = [&ways](bool given, const char* text) {
      if (!given) ways += (ways.empty() ? ": " : "; ") + std::string(text);
    };
    way(options.wrap || options.break_words, "--wrap folds them at spaces");
    way(options.expand_tabs, "--expand-tabs lays tabs out at their stops");
    way(options.break_words, "--break-words also breaks words");
    standard_error_report().line("%zu %s wider than the band%s", wide, plural(wide, "line", "lines"), ways.c_str());
  }
  if (headers > 0)
    standard_error_report().line("%zu %s whose number and length do not fit a record header%s", headers,
        plural(headers, "quotation", "quotations"),
        options.fit_headers ? "" : ": --fit-headers numbers the quotations so that they fit");
  standard_error_report().line("--skip leaves out every quotation that cannot be stored");
}

// build's options: how each is written, its help, and what it sets.
}  // namespace

// A row holds the long name, the short letter or 0 for none, whether a number follows, the help,
// and what the option sets. The charset row takes a text instead: its first setter is null and a
// second one follows. A null help means that the row is described under another, as the three
// limits after max-lines are.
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
     "      --charset=NAME a text that is not UTF-8 is in that character set, as\n"
     "                     iconv names it (ISO-8859-1, CP1252, CP437)\n",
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

namespace {

// Applied in the order that line.options lists them, so a later --max-lines replaces an earlier
// one. -u and -U together come out loose in either order, since -u leaves alike as it is. Options
// not given keep the defaults of BuildOptions.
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
  // Texts are judged by their first 64 KiB when they are read, so just over that much of the dump
  // is enough here, and a large library is not read back whole.
  constexpr size_t kJudged = 65536;
  std::string text;
  SpoolWindow window(result.bodies);
  for (const StoredQuotation& q : result.stored) {
    if (text.size() > kJudged) break;
    // The bodies lie in the record stream if the build wrote one, else in the spool that the
    // window reads. The stream's pointer holds only until its next call, so the bytes are appended
    // to text at once; where it is null, only the separator is added.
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
  // With the callback set, the skipped quotations were named as they were met, and listing them
  // here would name them twice.
  if (!options.on_skipped) print_problems(inputs, result.skipped, "quotation left out: ");
  if (!result.skipped.empty())
    standard_error_report().line("%s: %zu %s left out", all.c_str(), result.skipped.size(),
                 plural(result.skipped.size(), "quotation", "quotations"));
  if (result.empty > 0)
    standard_error_report().line("%s: %d empty %s (a \"%%\" line right after another) left out", all.c_str(), result.empty,
        plural(static_cast<size_t>(result.empty), "quotation", "quotations"));
  if (result.left_out_by_length > 0)
    standard_error_report().line("%s: %d %s left out by %s length", all.c_str(), result.left_out_by_length,
        plural(static_cast<size_t>(result.left_out_by_length), "quotation", "quotations"),
        result.left_out_by_length == 1 ? "its" : "their");
  if (result.transliterated > 0)
    standard_error_report().line("%s: %d %s given the closest form that code page 437 has", all.c_str(), result.transliterated,
        result.transliterated == 1 ? "character" : "characters");
  if (result.replaced > 0)
    standard_error_report().line("%s: %d %s replaced with ?", all.c_str(), result.replaced,
                 result.replaced == 1 ? "character" : "characters");
  if (result.folded_lines > 0)
    standard_error_report().line("%s: %d %s folded in %d %s", all.c_str(), result.folded_lines,
                 result.folded_lines == 1 ? "line" : "lines", result.folded_quotations,
                 result.folded_quotations == 1 ? "quotation" : "quotations");
  if (result.duplicates > 0 && result.problems.empty()) {
    const size_t n = static_cast<size_t>(result.duplicates);
    // Without --unique the repeats are stored and this is only a hint. With it they are left out,
    // and -U adds its own words: "3 quotations that repeat one before them, but for spaces and
    // case, left out".
    if (!options.unique) {
      standard_error_report().line("%s: %zu %s one before %s: --unique keeps only the first of each", all.c_str(), n,
          plural(n, "quotation repeats", "quotations repeat"), plural(n, "it", "them"));
    } else {
      standard_error_report().line("%s: %zu %s one before %s%s left out", all.c_str(), n,
          plural(n, "quotation that repeats", "quotations that repeat"), plural(n, "it", "them"),
          options.alike == Alike::loosely ? ", but for spaces and case," : "");
    }
  }
  if (result.renumbered > 0)
    standard_error_report().line("%s: %d %s numbered ahead of their place so that their headers fit",
                 all.c_str(), result.renumbered, result.renumbered == 1 ? "quotation" : "quotations");
}

// The operands: the texts, then the quote file and the index to write.
struct BuildOperands {
  std::vector<std::string> texts;
  std::string quote_path, index_path;
};

// Checks what the command line alone can tell, before a text is read. An empty result means that
// out is filled in and the build can go on.
std::optional<Verdict> take_operands(const CommandLine& line, const BuildOptions& options, BuildOperands& out) {
  out.texts = line.operands;
  if (std::count(out.texts.begin(), out.texts.end(), "-") > 1)
    return usage_error("standard input (-) can be read only once", "build");
  // One text and two outputs are the least, which also keeps the two reads from the end inside the
  // vector.
  if (out.texts.size() < 3) return usage_error("build needs QUOTES.txt... OUT.quo OUT.idx", "build");
  out.quote_path = out.texts[out.texts.size() - 2];
  out.index_path = out.texts.back();
  // The paths are copied out first, since the resize destroys them: of a.txt b.txt out.quo
  // out.idx, the two texts stay.
  out.texts.resize(out.texts.size() - 2);
  if (out.quote_path == "-" || out.index_path == "-")
    return usage_error("- is standard input, which is read, not written: name the files to write", "build");
  // This decoder is made only to try the name, so that a wrong one stops the build here and not
  // among the texts. read_texts() makes its own.
  if (!TextDecoding(options.charset).usable())
    return usage_error("--charset names no character set that iconv knows: '" + options.charset + "'", "build");
  return std::nullopt;
}

// The outputs are looked at first: a folder that is not there is said before any text
// is read, not after the summary of a build that could never be written. Where the
// numbers are known as the quotations come, the quote file is written as they are
// stored, unnamed in its folder until the pair is replaced.
std::optional<Verdict> open_outputs(const BuildOperands& operands, const BuildOptions& options,
                                    std::unique_ptr<RecordStream>& records, std::string& quote_folder) {
  LibraryPair pair;
  // An empty string from resolve_pair() means that the pair can be used; otherwise it is the
  // reason to print.
  if (const std::string unusable = resolve_pair(operands.quote_path, operands.index_path, pair); !unusable.empty()) {
    standard_error_report().line("%s; nothing written", unusable.c_str());
    return Verdict::failed;
  }
  quote_folder = pair.quote().folder;
  // Fitting headers and dropping repeats can both change a quotation's number after it was read,
  // so such builds get no stream. open_in() may return null as well, which is no failure here: the
  // converter is handed the null together with the folder.
  if (!options.fit_headers && !options.unique) records = RecordStream::open_in(quote_folder);
  if (!options.quiet && library_names_look_swapped(operands.quote_path, operands.index_path))
    standard_error_report().line("warning: %s and %s look swapped: the quote file is named first, then its index",
        quoted_name(operands.quote_path).c_str(), quoted_name(operands.index_path).c_str());
  return std::nullopt;
}

// The texts named, a folder's in order, none of them one of the outputs.
std::optional<Verdict> take_inputs(const BuildOperands& operands, const BuildOptions& options,
                                   std::vector<InputText>& inputs) {
  const Report notes = options.quiet ? silent_report() : standard_error_report();
  inputs = gather_inputs(operands.texts, notes);
  std::vector<std::string> names;
  std::vector<std::optional<FileIdentity>> identities;
  // Name and identity are pushed together, so that one index stands for the same text in both
  // lists. An identity may be absent.
  for (const InputText& input : inputs) {
    names.push_back(input.name);
    identities.push_back(input.identity);
  }
  const std::string conflict = output_conflict(names, identities, operands.quote_path, operands.index_path);
  if (!conflict.empty()) {
    standard_error_report().line("%s", conflict.c_str());
    return Verdict::failed;
  }
  return std::nullopt;
}

// What is said as the build goes: each replacement, and with -v each quotation left out.
void tell_as_it_goes(BuildOptions& options, const std::vector<InputText>& inputs) {
  // The callbacks hold inputs by reference, so the list has to outlive the converter that calls
  // them and must not be reordered meanwhile.
  options.on_replacement = [&inputs](const Replacement& r) {
    // The longest code point, "U+10FFFF", takes 9 bytes with its end. Short ones are padded to
    // four digits, so 0xE9 gives "U+00E9".
    char character[16] = "a byte";
    if (r.valid) std::snprintf(character, sizeof character, "U+%04X", static_cast<unsigned>(r.character));
    // The form is code page 437 bytes, said as the text that dump gives of them.
    std::string form;
    append_text_form(form, r.form);
    standard_error_report().line("%s:%d:%d: %s replaced with %s", shown_name(inputs[static_cast<size_t>(r.input)].name).c_str(), r.line,
        r.column, r.valid ? character : "a byte that is not UTF-8", form.c_str());
  };
  // Without -v the callbacks below stay unset. For on_skipped this matters later: the summary
  // lists the skipped quotations itself only when it is unset.
  if (!options.verbose) return;
  options.on_duplicate = [&inputs, unique = options.unique](TextPlace place, TextPlace first) {
    standard_error_report().line("%s:%d: %s %s:%d", shown_name(inputs[static_cast<size_t>(place.input)].name).c_str(), place.line,
        unique ? "quotation left out: it repeats" : "this quotation repeats",
        shown_name(inputs[static_cast<size_t>(first.input)].name).c_str(), first.line);
  };
  options.on_skipped = [&inputs](const BuildProblem& p) { print_problem(inputs, p, "quotation left out: "); };
  options.on_empty = [&inputs](TextPlace place) {
    standard_error_report().line("%s:%d: quotation left out: it is empty (a \"%%\" line right after another)",
        shown_name(inputs[static_cast<size_t>(place.input)].name).c_str(), place.line);
  };
}

// Each input into the converter; read gets those that were texts (not strfile indexes).
std::optional<Verdict> read_texts(const std::vector<InputText>& inputs, QuotationConverter& converter,
                                  const BuildOptions& options, std::vector<size_t>& read) {
  size_t strfile_indexes = 0;
  // The first read of a text takes all of its first 64 KiB, which judge it.
  std::vector<char> room(65536);
  const Report failures = standard_error_report(), notes = options.quiet ? silent_report() : failures;
  TextDecoding set(options.charset);
  // The converter is given i as the input's number, so the places it reports are indexes into this
  // same list, with passed-over files counted too.
  for (size_t i = 0; i < inputs.size(); ++i) {
    TextRead kept = TextRead::read;
    bool converted = false;
    const Verdict status =
        read_text(inputs[i], static_cast<int>(i), converter, room, set, kept, converted, failures, notes);
    // The first text that fails ends the reading. Those before it are already in the converter,
    // but run_build() then returns without calling finish().
    if (status != Verdict::success) return status;
    if (converted && options.verbose)
      notes.line("%s: not UTF-8: read as %s", shown_name(inputs[i].name).c_str(), options.charset.c_str());
    if (kept == TextRead::passed_over) ++strfile_indexes;
    // Holds indexes into inputs, not names; run_build() uses them to say what the build was made
    // from.
    if (kept == TextRead::read) read.push_back(i);
  }
  if (strfile_indexes > 0 && options.verbose)
    standard_error_report().line("%zu strfile %s (.dat) left out, as fortune leaves them", strfile_indexes,
        plural(strfile_indexes, "index", "indexes"));
  return std::nullopt;
}

// Why the library built cannot be written, if it cannot.
std::optional<Verdict> refusal_of(const BuildResult& result, const BuildOptions& options, const std::string& all,
                                  const std::string& quote_path) {
  // The verdict is refused where the quotations themselves are the reason, and failed where their
  // storage is. Problems are looked at first, because they come with advice on options.
  if (!result.problems.empty()) {
    standard_error_report().line("%s: %zu %s; nothing written", all.c_str(), result.problems.size(),
        plural(result.problems.size(), "problem", "problems"));
    print_way_out(result.problems, options);
    return Verdict::refused;
  }
  // Skipping, the length limits or empty quotations can leave nothing to store even when no
  // problem is listed.
  if (result.stored.empty()) {
    standard_error_report().line("%s: no quotation to store; nothing written", all.c_str());
    return Verdict::refused;
  }
  // The quote file written as the quotations were stored fails as the writer's would.
  if (result.records && !result.records->usable()) {
    standard_error_report().line("%s: the new file beside it cannot be written: %s; nothing written", quoted_name(quote_path).c_str(),
        std::strerror(result.records->error()));
    return Verdict::failed;
  }
  if (!result.bodies.usable()) {
    standard_error_report().line("%s: the quotations cannot be kept while they are built: %s; nothing written", all.c_str(),
        std::strerror(result.bodies.error()));
    return Verdict::failed;
  }
  // Comes after both storage checks because it reads the bodies back, which needs the place they
  // lie in to have taken them.
  if (dump_looks_binary(result)) {
    standard_error_report().line("%s: the quotations stored would hold so many NUL bytes (U+0000) that their dump would not read back as a "
        "text; nothing written",
        all.c_str());
    return Verdict::refused;
  }
  return std::nullopt;
}

// write_library() answers with the reason it failed, or with an empty string. It gets two reports,
// so that --quiet silences the notes and leaves the other one speaking.
Verdict write_out(const BuildResult& result, const BuildOperands& operands, const BuildOptions& options) {
  const Report notes = options.quiet ? silent_report() : standard_error_report();
  const std::string failure =
      write_library(LibraryImage(result), operands.quote_path, operands.index_path, notes, standard_error_report());
  if (!failure.empty()) {
    standard_error_report().line("%s", failure.c_str());
    return Verdict::failed;
  }
  return Verdict::success;
}

}  // namespace

Verdict run_build(const CommandLine& line) {
  BuildOptions options = build_options(line);
  BuildOperands operands;
  if (const auto stop = take_operands(line, options, operands)) return *stop;
  std::unique_ptr<RecordStream> records;
  std::string quote_folder;
  if (const auto stop = open_outputs(operands, options, records, quote_folder)) return *stop;
  std::vector<InputText> inputs;
  if (const auto stop = take_inputs(operands, options, inputs)) return *stop;
  // --quiet wins over --verbose, and has to do so before tell_as_it_goes(), which looks at verbose
  // to decide on the callbacks.
  if (options.quiet) options.verbose = false;
  tell_as_it_goes(options, inputs);
  // Made only once the callbacks are set in options. It takes over the record stream, which may be
  // null.
  QuotationConverter converter(options, std::move(records), quote_folder);
  std::vector<size_t> read;
  if (const auto stop = read_texts(inputs, converter, options, read)) return *stop;
  // Named by what was read, not by what was given: a folder with one text in it gives that text's
  // name, three texts give "3 texts".
  const std::string all = read.size() == 1 ? shown_name(inputs[read[0]].name) : std::to_string(read.size()) + " texts";
  const BuildResult result = converter.finish();
  // Printed even with --quiet, since these are the problems that refuse the build.
  print_problems(inputs, result.problems, "");
  // Comes before the refusal check, so that a refused build still tells what was left out or
  // replaced.
  if (!options.quiet) report_build_summary(inputs, result, options, all);
  if (const auto stop = refusal_of(result, options, all, operands.quote_path)) return *stop;
  return write_out(result, operands, options);
}
