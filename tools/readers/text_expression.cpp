#include "tools/readers/text_expression.h"

#include <re2/re2.h>

namespace {

// A compiled pattern and its matching states take at most this: a larger pattern is
// refused, and a search that would need more falls back to a slower but still linear
// matcher.
constexpr int64_t kMostMemory = 8 << 20;

re2::RE2::Options grep_options() {
  re2::RE2::Options options;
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

}  // namespace

TextExpression::TextExpression(std::string_view pattern)
    : expression_(std::make_unique<re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), grep_options())) {
  if (expression_->ok()) return;
  if (names_a_back_reference(*expression_)) {
    failure_ = "it holds the back-reference " + expression_->error_arg() +
               ", which find does not take: no search with one can be bounded in time";
  } else if (expression_->error_code() == re2::RE2::ErrorPatternTooLarge) {
    failure_ = "it is too large or too deeply nested";
  } else {
    failure_ = "it is no POSIX extended regular expression: " + expression_->error();
  }
}

TextExpression::~TextExpression() = default;

bool TextExpression::matches(std::string_view text) const {
  return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *expression_);
}
