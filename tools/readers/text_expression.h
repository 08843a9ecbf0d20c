#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/readers/body_search.h"

namespace re2 {
class RE2;
class FilteredRE2;
}  // namespace re2

// A POSIX extended regular expression over the quotations' text forms (UTF-8), matched
// by RE2 in time linear in the text and in bounded memory, whatever the pattern: as grep
// reads one, "^" and "$" anchor at each line and nothing takes a line end ("." and
// classes such as [^a] or \s neither), unless the pattern names one (\n); every letter
// matches either case; NUL bytes are text like any other. Back-references, which no
// matcher can run in linear time, are refused.
//
// Most patterns hold strings that every match holds: a body is first searched for those
// as it is stored, as find searches for a text, and only a body that holds enough of them
// is descrambled and matched.
class TextExpression {
 public:
  explicit TextExpression(std::string_view pattern);
  ~TextExpression();
  TextExpression(const TextExpression&) = delete;
  TextExpression& operator=(const TextExpression&) = delete;

  // Why the pattern is refused, or empty.
  const std::string& failure() const { return failure_; }
  // Whether a body, as the quote file stores it, may match: false only where it cannot.
  bool may_match(std::string_view stored_body) const;
  // Whether the text form of a body that may_match passed matches.
  bool matches(std::string_view text) const;

 private:
  // A string that matches must hold, as it is searched for in stored bodies; or one
  // that cannot be told there, taken as found.
  struct Atom {
    SearchPattern stored;
    bool always_found = false;
  };
  // Atoms that begin alike (a class expands "x[0-9]" into ten): a body without their
  // beginning, the key, holds none of them, which one search tells.
  struct AtomGroup {
    Atom key;
    std::vector<size_t> members;  // indices into atoms_
  };
  static Atom prepared_atom(std::string_view atom);
  void prepare_atoms(const std::vector<std::string>& atoms);

  std::unique_ptr<re2::FilteredRE2> filter_;
  std::vector<Atom> atoms_;  // in the filter's order, which it numbers them by
  std::vector<AtomGroup> groups_;
  mutable std::vector<int> found_;  // the atoms the body looked at last holds
  mutable std::vector<int> potential_;
  mutable std::vector<std::pair<uint64_t, bool>> verdicts_;  // by the set of atoms found, of the first 64
  std::string failure_;
};
