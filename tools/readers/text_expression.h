#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

// A POSIX extended regular expression over the quotations' text forms (UTF-8), matched
// by RE2 in time linear in the text and in bounded memory, whatever the pattern: as grep
// reads one, "^" and "$" anchor at each line and "." takes no line end, though the
// pattern may name one as \n; every letter matches either case; NUL bytes are text like
// any other. Back-references, which no matcher can run in linear time, are refused.
class TextExpression {
 public:
  explicit TextExpression(std::string_view pattern);
  ~TextExpression();
  TextExpression(const TextExpression&) = delete;
  TextExpression& operator=(const TextExpression&) = delete;

  // Why the pattern is refused, or empty.
  const std::string& failure() const { return failure_; }
  bool matches(std::string_view text) const;

 private:
  std::unique_ptr<re2::RE2> expression_;
  std::string failure_;
};
