/*
 * Cuts a text into quotations in two passes: the first settles whether CR LF is the line end of
 * the whole file, the second cuts the lines accordingly and groups them between separators. The
 * lines are views into the caller's text, which must outlive them.
 */
#include "tools/quotation_text.h"

namespace {

bool every_line_ends_in_cr_lf(std::string_view file) {
  bool any = false;
  for (size_t i = file.find('\n'); i != std::string_view::npos; i = file.find('\n', i + 1)) {
    if (i == 0 || file[i - 1] != '\r') return false;
    any = true;
  }
  return any;
}

}  // namespace

std::vector<TextQuotation> split_quotations(std::string_view file) {
  const bool cr_lf = every_line_ends_in_cr_lf(file);
  std::vector<TextQuotation> quotations;
  TextQuotation current;
  int number = 0;
  size_t start = 0;
  while (start < file.size()) {
    size_t end = file.find('\n', start);
    size_t next = end == std::string_view::npos ? file.size() : end + 1;
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(start, end - start);
    // One bare LF anywhere keeps every CR: in "a\r\n%\r\nb\n" the second line stays "%\r" and
    // separates nothing.
    if (cr_lf && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    if (line == "%") {
      if (!current.lines.empty()) quotations.push_back(std::move(current));
      current = TextQuotation{};
    } else {
      current.lines.push_back({line, number});
    }
    start = next;
  }
  if (!current.lines.empty()) quotations.push_back(std::move(current));
  return quotations;
}
