#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What refuses a quotation, or the build: its kind and place.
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
