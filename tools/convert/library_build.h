#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "tools/convert/body_spool.h"
#include "tools/convert/duplicate_finder.h"
#include "tools/convert/header_numbering.h"
#include "tools/convert/record_stream.h"
#include "format/text_form.h"

class Transliteration;
struct BuildProblem;

// A character that --replace gave another form, where it was found.
struct Replacement {
  int input = 0, line = 0, column = 0;
  bool valid = false;  // valid UTF-8: then character holds it
  char32_t character = 0;
  std::string form;
};

struct BuildOptions {
  bool wrap = false;         // fold lines that are too wide at spaces, keeping their indentation
  bool break_words = false;  // fold as wrap does, and break a word that reaches the edge there
  bool replace = false;      // put "?" for characters that cannot be shown
  bool skip = false;         // leave out quotations that cannot be stored, naming each
  bool expand_tabs = false;  // lay tabs out at 8-column stops, as the text was written
  bool fit_headers = false;  // number the quotations so that every record header fits
  bool verbose = false;      // every replacement and every quotation left out is listed
  bool quiet = false;        // (the command line's) only what refuses the build is said
  std::string charset;       // the texts' character set, as iconv(3) names it; empty for UTF-8
  // With verbose, where each replacement in a stored quotation goes as soon as the
  // quotation is stored, so that the list is never kept; without it, the list is kept
  // in the result.
  std::function<void(const Replacement&)> on_replacement;
  // Quotations alike to one stored before them (as alike tells) are counted; with unique,
  // only the first of each is stored. Each goes to on_duplicate, with where the first is.
  Alike alike = Alike::exactly;
  bool unique = false;
  std::function<void(TextPlace, TextPlace first)> on_duplicate;
  // An empty quotation (a "%" line right after another) is left out, counted, and its
  // second "%" line goes to on_empty.
  std::function<void(TextPlace)> on_empty;
  // With skip, where each quotation left out goes, with the problem that left it out, as
  // soon as it is found; the result then only counts them.
  std::function<void(const BuildProblem&)> on_skipped;
  // Quotations kept by their stored size: lines, and characters (body bytes, but the
  // line feeds between lines); -1 is no bound.
  struct {
    long max_lines = -1, min_lines = -1, max_characters = -1, min_characters = -1;
  } length;
};

enum class ProblemKind {
  invalid_utf8,
  no_form,         // code page 437 has no such character
  control_glyph,   // the glyph of a byte that acts on the screen (7, 8, 9, 10, 13)
  bare_control,    // a control character other than U+0000, BEL, BS, TAB and CR
  too_wide,        // a line wider than the band
  folds_to_separator,  // folding would leave a line that holds only "%"
  too_long,        // a body of more than 32,767 bytes
  header_too_small,    // number, space and length do not fit a record header's 8 characters
  too_many,        // past the 16,384 entries an index can hold
};
inline constexpr size_t kProblemKinds = static_cast<size_t>(ProblemKind::too_many) + 1;

struct BuildProblem {
  ProblemKind kind = ProblemKind::invalid_utf8;
  int input = 0;   // which of the texts, from 0
  int line = 0;    // in that text, from 1
  // Where the character is shown when the line is displayed with tab stops every 8
  // columns, from 1; 0 when the problem is the whole quotation.
  int column = 0;
  bool first_row = false;   // for too_wide: the line is a quotation's first, after the indent
  char32_t character = 0;   // for the character kinds
  int number = 0;           // for header_too_small: the number the quotation would get
  int length = 0;           // for too_long and header_too_small: the body's bytes
  int64_t long_line = 0;    // for too_long: the bytes of a line too long to keep, if one was
  int more = 0;             // for too_many: the quotations past the limit after this one
};

// What is wrong, in words, without the place.
std::string describe(const BuildProblem& problem);

// The problems found, in the order found: the first few whole, to be listed, and the
// rest only counted, so that a text with millions of them takes no more memory.
class ProblemList {
 public:
  static constexpr size_t kListed = 20;

  explicit ProblemList(size_t listed = kListed) : most_listed_(listed) {}

  // A problem that several quotations share (those past the limit) is listed once and
  // counted for each.
  void add(const BuildProblem& problem, size_t times = 1) {
    if (listed_.size() < most_listed_) {
      listed_.push_back(problem);
    } else {
      unlisted_ += times;
    }
    by_kind_[static_cast<size_t>(problem.kind)] += times;
    total_ += times;
  }
  // Adds the other's problems after these, as if each had been added here.
  void merge(const ProblemList& other) {
    std::array<size_t, kProblemKinds> unlisted = other.by_kind_;
    for (const BuildProblem& p : other.listed_) {
      add(p);
      --unlisted[static_cast<size_t>(p.kind)];
    }
    for (size_t k = 0; k < kProblemKinds; ++k) {
      by_kind_[k] += unlisted[k];
      total_ += unlisted[k];
      unlisted_ += unlisted[k];
    }
  }
  void clear() { *this = ProblemList(most_listed_); }
  const std::vector<BuildProblem>& listed() const { return listed_; }
  size_t size() const { return total_; }
  size_t unlisted() const { return unlisted_; }  // counted, but past those listed
  bool empty() const { return total_ == 0; }
  size_t count(ProblemKind kind) const { return by_kind_[static_cast<size_t>(kind)]; }

 private:
  std::vector<BuildProblem> listed_;
  size_t most_listed_;
  size_t total_ = 0;
  size_t unlisted_ = 0;
  std::array<size_t, kProblemKinds> by_kind_{};
};

// 16 bytes, so that the list of 16,384 of them stays small. Its body (code page 437
// bytes, lines joined by line feeds) lies at place in the result's spool, or in its
// records.
struct StoredQuotation {
  int64_t place = 0;
  int32_t number = 0;
  int32_t length = 0;
};

struct BuildResult {
  // The bodies of every quotation that passed, each lane in text order; none once the
  // build is refused, so that a refused text holds no memory and no room.
  BodySpool bodies;
  // Instead, where the numbers are known as the quotations come: the quote file itself,
  // its records written as they were stored.
  std::unique_ptr<RecordStream> records;
  std::vector<StoredQuotation> stored;  // in number order, their bodies in bodies or records
  // With skip off, any problem refuses the whole build: every one found is here.
  ProblemList problems;
  // With skip on, the first problem of each quotation left out.
  ProblemList skipped;
  // Of the quotations stored: characters replaced with "?", and given their closest form.
  int replaced = 0;
  int transliterated = 0;
  int left_out_by_length = 0;  // quotations outside the length bounds asked for
  int duplicates = 0;          // quotations alike to one before them (left out with unique)
  int empty = 0;               // empty quotations, left out
  // With verbose on and no on_replacement, every character replaced in a stored
  // quotation, in the order found.
  std::vector<Replacement> replacements;
  int folded_lines = 0;      // lines that --wrap folded
  int folded_quotations = 0;
  int renumbered = 0;        // quotations that --fit-headers moved out of their order
};

// Turns the text form of a library, one or more texts taken in order, into the
// quotations to store, numbered from 1. A quotation of one blank line is stored (its body
// is empty); an empty one, between two "%" lines, is not.
// Each text is given in pieces as it is read, cut anywhere, and then ended: only the
// stored bodies are kept, never the texts.
class QuotationConverter {
 public:
  // With records, the stored quotations go straight to that quote file, numbered in
  // their order; it serves only a build that neither fits headers nor leaves repeats
  // out, whose numbers are known as the quotations come. Bodies kept aside are kept in
  // files made in spool_folder, where given (the quote file's folder).
  explicit QuotationConverter(const BuildOptions& options, std::unique_ptr<RecordStream> records = nullptr,
                              const std::string& spool_folder = {});
  QuotationConverter(const QuotationConverter&) = delete;
  QuotationConverter& operator=(const QuotationConverter&) = delete;
  ~QuotationConverter();

  // A text of about so many bytes comes next: the quote file written as the quotations
  // come takes its room for them at once.
  void expect_text(int64_t bytes) {
    if (result_.records) result_.records->reserve(bytes);
  }
  void add_piece(int input, std::string_view piece);  // input counts the texts from 0
  void end_text();
  BuildResult finish();

 private:
  // One quotation being converted: its body so far and what was found wrong with it.
  struct Draft {
    int input = 0;
    int first_line = 0;
    std::string body;
    int64_t let_go = 0;     // bytes of the body no longer kept, once it is too long to store
    int64_t long_line = 0;  // the bytes of its longest line too long to keep, if any
    int rows = 0;  // lines in body so far
    int folded_lines = 0;  // counted once the quotation is stored
    size_t problems = 0;
    BuildProblem first_problem;
    // Without skip, its problems: they count once it is known to be kept by its length.
    ProblemList found;
    // Its replacements, which count once it is stored.
    int replaced = 0;
    int transliterated = 0;
    std::vector<Replacement> replacements;
  };

  size_t take_plain_lines(std::string_view piece, size_t start);
  void add_plain_run(std::string_view lines, int count);
  void take_line(std::string_view line, int64_t plain_columns);
  void start_draft(int input, int first_line);
  void add_line(int input, int number, std::string_view line, int64_t plain_columns);
  void add_row(int input, int number, std::string_view line, int64_t plain_columns);
  void let_go_past_the_longest();
  bool line_carried() const { return !carry_.empty() || carried_crs_ > 0 || long_line_ > 0; }
  void carry(std::string_view bytes);
  void let_go_of_carry();
  void take_carried_line();
  void take_long_line();
  bool stored_row_fits(std::string_view line, int lead, int64_t plain_columns, int input, int number);
  // A line's characters are converted to be stored, or again to place a problem.
  enum class Pass { store, place };
  void convert_characters(std::string_view line, int lead, BuildProblem where, std::string& out, Pass pass,
                          std::vector<int>& columns);
  void convert_stored_runs(std::string_view line, BuildProblem where, std::string& out);
  void add_problem(const BuildProblem& problem);
  void set_aside(const BuildProblem& problem, size_t times = 1);
  Transliteration& transliteration();
  // With --replace: the bytes put for a character that cannot be stored as itself, its
  // closest form or "?"; replacement_for also counts it, and names it when asked.
  std::string_view form_for(const DecodedCharacter& d, CharacterFate fate);
  std::string_view replacement_for(const DecodedCharacter& d, CharacterFate fate, const BuildProblem& where,
                                   int column);
  void end_quotation();
  std::vector<char> mark_duplicates(const std::vector<KeptBody>& bodies);
  std::vector<KeptBody> spool_bodies() const;
  std::vector<KeptBody> record_bodies(const Numbering& numbering) const;
  bool number_as_it_comes(bool storing);

  const BuildOptions options_;
  BuildResult result_;
  std::unique_ptr<Transliteration> transliteration_;  // made when first wanted
  // The text being read, the lines taken from it so far, and the start of a line that
  // the pieces so far have not ended.
  int input_ = 0;
  int line_number_ = 0;
  std::string carry_;
  size_t carried_crs_ = 0;  // CRs that end the line carried, set aside
  int64_t long_line_ = 0;   // the bytes of a line carried too long to keep, counted
  std::vector<uint64_t> marks_;  // the piece's bytes that are not printable ASCII
  Draft draft_;
  bool in_quotation_ = false;
  bool after_separator_ = false;  // the last line taken was "%"
  DuplicateFinder duplicates_;
  // A line to fold, and the text column each byte of a line came from.
  std::string row_;
  std::vector<int> columns_;
  // The quotations that passed, in their order, as their bodies are in result_.bodies.
  struct Accepted {
    int32_t input;
    int32_t first_line;
    int32_t length;  // at most 32,767
    uint32_t hash;   // of the body as compared for duplicates
  };
  // With unique, what was counted of each: its part of the result's counts, taken back
  // if it repeats one before it. A body of at most 32,767 bytes has no more of any.
  struct Changes {
    int16_t replaced, transliterated, folded_lines;
  };
  std::vector<Accepted> accepted_;
  std::vector<Changes> changes_;
  // Where the records are written as the quotations come: those numbered, and those past
  // the last number, named by the first.
  int numbered_ = 0;
  size_t past_last_ = 0;
  BuildProblem first_past_last_;
};

// The same for texts that are whole in memory.
BuildResult convert_quotations(const std::vector<std::string_view>& texts, const BuildOptions& options);
inline BuildResult convert_quotations(std::string_view text, const BuildOptions& options) {
  return convert_quotations(std::vector<std::string_view>{text}, options);
}

