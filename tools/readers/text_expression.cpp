#include "tools/readers/text_expression.h"

#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <algorithm>

#include "base/utf8.h"
#include "format/text_form.h"
#include "tools/convert/body_case.h"

namespace {

// A compiled pattern and its matching states take at most this: a larger pattern is
// refused, and a search that would need more falls back to a slower but still linear
// matcher.
constexpr int64_t kMostMemory = 8 << 20;
// Shorter strings pass too many bodies to be worth looking for.
constexpr int kShortestAtom = 3;
constexpr size_t kVerdictsKept = 16;

re2::RE2::Options grep_options(bool line_by_line = false) {
  re2::RE2::Options options;
  options.set_never_nl(line_by_line);
  options.set_posix_syntax(true);
  options.set_case_sensitive(false);
  options.set_perl_classes(true);   // \d, \s, \w, as GNU grep takes them
  options.set_word_boundary(true);  // \b, \B
  options.set_never_capture(true);
  options.set_log_errors(false);
  options.set_max_mem(kMostMemory);
  return options;
}

bool names_a_back_reference(const re2::RE2& expression) {
  const std::string& arg = expression.error_arg();
  return expression.error_code() == re2::RE2::ErrorBadEscape && arg.size() == 2 && arg[0] == '\\' && arg[1] >= '1' &&
         arg[1] <= '9';
}

std::string refusal(const re2::RE2& expression) {
  if (names_a_back_reference(expression))
    return "it holds the back-reference " + expression.error_arg() +
           ", which find does not take: no search with one can be bounded in time";
  if (expression.error_code() == re2::RE2::ErrorPatternTooLarge) return "it is too large or too deeply nested";
  return "it is no POSIX extended regular expression: " + expression.error();
}

// The body byte whose text form is the character c, or of one that RE2 takes as the
// same letter in another case (c is as RE2 lowers it: the micro sign for a Greek mu,
// say); -1 for none, where no body holds c in any case.
int body_byte_matching(char32_t c, const std::array<uint8_t, 256>& lower) {
  char form_of_c[4];
  const std::string one(form_of_c, encode_utf8(c, form_of_c));
  const re2::RE2 letter(re2::RE2::QuoteMeta(one), grep_options());
  int found = -1;
  for (int b = 0; b < 256; ++b) {
    std::string form;
    append_text_form(form, std::string(1, static_cast<char>(b)));
    if (!re2::RE2::FullMatch(form, letter)) continue;
    // Bodies are searched with the code page's cases: two bytes that RE2 takes alike
    // and the code page does not would be missed.
    if (found >= 0 && lower[static_cast<size_t>(found)] != lower[static_cast<size_t>(b)]) return -2;
    if (found < 0) found = b;
  }
  return found;
}

unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 99;
}

// The number written from at in base, in at most most digits: its value, and the place
// past it.
std::pair<unsigned, size_t> escaped_number(std::string_view pattern, size_t at, unsigned base, size_t most) {
  unsigned value = 0;
  size_t n = 0;
  for (; n < most && at + n < pattern.size() && digit_value(pattern[at + n]) < base; ++n)
    value = value * base + digit_value(pattern[at + n]);
  return {value, at + n};
}

// Whether the pattern names a line end: as itself, \n, \x0A, \x{A} or \012.
bool names_a_line_end(std::string_view pattern) {
  for (size_t at = 0; at < pattern.size();) {
    if (pattern[at] == '\n') return true;
    if (pattern[at] != '\\' || at + 1 == pattern.size()) {
      ++at;
      continue;
    }
    const char c = pattern[at + 1];
    std::pair<unsigned, size_t> number{0, at + 2};
    if (c == 'n') return true;
    if (c == 'x' && at + 2 < pattern.size() && pattern[at + 2] == '{') {
      number = escaped_number(pattern, at + 3, 16, 8);
    } else if (c == 'x') {
      number = escaped_number(pattern, at + 2, 16, 2);
    } else if (c >= '0' && c <= '7') {
      number = escaped_number(pattern, at + 1, 8, 3);
    }
    if (number.second > at + 2 && number.first == '\n') return true;
    at = std::max(number.second, at + 2);
  }
  return false;
}

}  // namespace

TextExpression::TextExpression(std::string_view pattern) {
  const re2::StringPiece source(pattern.data(), pattern.size());
  // A match runs past a line end only where the pattern names one, as grep's never do.
  const bool line_by_line = !names_a_line_end(pattern);
  filter_ = std::make_unique<re2::FilteredRE2>(kShortestAtom);
  int id = 0;
  if (filter_->Add(source, grep_options(line_by_line), &id) != re2::RE2::NoError) {
    // The filter keeps no expression it refused: compiled again alone, it says why.
    failure_ = refusal(re2::RE2(source, grep_options(line_by_line)));
    return;
  }
  std::vector<std::string> atoms;
  filter_->Compile(&atoms);
  prepare_atoms(atoms);
}

TextExpression::~TextExpression() = default;

// An atom (lowered as RE2 lowers letters) in the bytes of a body's text: a character
// that stands for a control byte in the text, or that the code page holds in no case,
// cannot be told by the stored search, and the atom is then taken as found wherever.
// The locale's case table is loaded only for a character that is not ASCII.
TextExpression::Atom TextExpression::prepared_atom(std::string_view atom) {
  Atom a;
  std::string glyphs;
  for (size_t at = 0; at < atom.size() && !a.always_found;) {
    const DecodedCharacter d = decode_utf8(atom, at);
    at += static_cast<size_t>(d.length > 0 ? d.length : 1);
    if (!d.valid || d.code_point < 0x20 || d.code_point == 0x7F) {
      a.always_found = true;
    } else if (d.code_point < 0x80) {
      glyphs += static_cast<char>(d.code_point);
    } else if (const int b = body_byte_matching(d.code_point, lower_case_bytes()); b >= 0) {
      append_text_form(glyphs, std::string(1, static_cast<char>(b)));
    } else {
      a.always_found = true;  // none (-1) or not told by the code page's cases (-2)
    }
  }
  if (!a.always_found) a.stored = for_stored_bodies(make_search_pattern(glyphs));
  a.always_found = a.always_found || !a.stored.valid_utf8 || !a.stored.can_match;
  return a;
}

namespace {

// The bytes that a and b begin with alike, cut back to a whole character.
size_t common_beginning(std::string_view a, std::string_view b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  while (n > 0 && n < a.size() && (static_cast<uint8_t>(a[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

// Atoms in the order of their text, those that begin with a key of kShortestAtom bytes
// or more in one group; a group of one needs no key.
void TextExpression::prepare_atoms(const std::vector<std::string>& atoms) {
  for (const std::string& atom : atoms) atoms_.push_back(prepared_atom(atom));
  std::vector<size_t> order(atoms.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&atoms](size_t a, size_t b) { return atoms[a] < atoms[b]; });
  std::string_view key;
  for (const size_t k : order) {
    const size_t common = groups_.empty() ? 0 : common_beginning(key, atoms[k]);
    if (common >= static_cast<size_t>(kShortestAtom)) {
      key = key.substr(0, common);
      groups_.back().members.push_back(k);
      continue;
    }
    if (!groups_.empty() && groups_.back().members.size() > 1) groups_.back().key = prepared_atom(key);
    key = atoms[k];
    groups_.push_back(AtomGroup{Atom{{}, true}, {k}});
  }
  if (!groups_.empty() && groups_.back().members.size() > 1) groups_.back().key = prepared_atom(key);
}

bool TextExpression::may_match(std::string_view stored_body) const {
  found_.clear();
  uint64_t found_set = 0;
  for (const AtomGroup& group : groups_) {
    if (!group.key.always_found && !body_holds(stored_body, group.key.stored)) continue;
    for (const size_t k : group.members) {
      if (!atoms_[k].always_found && !body_holds(stored_body, atoms_[k].stored)) continue;
      found_.push_back(static_cast<int>(k));
      if (k < 64) found_set |= uint64_t{1} << k;
    }
  }
  std::sort(found_.begin(), found_.end());
  // The filter's verdict on a set of atoms found is kept: bodies meet only a few sets,
  // and the filter takes some allocations to give one.
  const bool kept = atoms_.size() <= 64;
  if (kept)
    for (const auto& [set, passes] : verdicts_)
      if (set == found_set) return passes;
  filter_->AllPotentials(found_, &potential_);
  if (kept && verdicts_.size() < kVerdictsKept) verdicts_.emplace_back(found_set, !potential_.empty());
  return !potential_.empty();
}

// The filter has passed the body already: only the expression is left to match.
bool TextExpression::matches(std::string_view text) const {
  return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), filter_->GetRE2(0));
}
