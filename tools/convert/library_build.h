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
#include "tools/convert/build_options.h"
#include "tools/convert/build_problem.h"
#include "tools/convert/build_result.h"
#include "tools/convert/duplicate_finder.h"
#include "tools/convert/header_numbering.h"
#include "tools/convert/record_stream.h"
#include "format/text_form.h"

class Transliteration;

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

