/*
 * Converts the text form of a library into numbered code page 437 bodies. Each quotation goes
 * through the converter, which turns its UTF-8 lines into bytes, then the width check, which
 * accepts, refuses or folds them, then the length and header limits. A later stage runs only when
 * the earlier ones found no problem, so a half-converted body is never stored.
 */
#include "tools/library_build.h"

#include <cstdio>

#include "library/library_format.h"
#include "library/quote_header.h"
#include "screen/quote_layout.h"
#include "tools/band_width.h"
#include "tools/quotation_text.h"
#include "tools/text_conversion.h"
#include "tools/utf8.h"

namespace {

// A line in code page 437 with, for each byte, the character column it came from.
struct ConvertedLine {
  std::string bytes;
  // Grows in step with bytes: a refused character adds to neither, so check_widths can use a byte
  // offset to look up the column to report.
  std::vector<int> columns;
  int number = 0;
};

std::string code_point_name(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

std::string refusal_reason(CharacterFate fate, char32_t c) {
  switch (fate) {
    case CharacterFate::no_form: return "character " + code_point_name(c) + " has no code page 437 form";
    case CharacterFate::acts_as_control:
      return "character " + code_point_name(c) + " is the glyph of a byte that acts as a control on the screen";
    case CharacterFate::bare_control:
      return "control character " + code_point_name(c) + " has no place in a quotation (write the glyph it should show)";
    case CharacterFate::stored: break;
  }
  return {};
}

class QuotationConverter {
 public:
  QuotationConverter(const BuildOptions& options, int& replaced) : options_(options), replaced_(replaced) {}

  ConvertedLine convert_line(const TextLine& line, std::vector<BuildProblem>& problems) {
    ConvertedLine out;
    out.number = line.number;
    int column = 0;
    for (size_t at = 0; at < line.text.size();) {
      DecodedCharacter d = decode_utf8(line.text, at);
      // The loop ends only because the length is at least 1, for invalid input too. The column
      // counts characters, not bytes: in "é€x" the x starts at byte 5 but is column 3.
      at += static_cast<size_t>(d.length);
      ++column;
      // Bytes that are not valid UTF-8 keep this value and so take the same path as a character
      // without a form: refused, or replaced by "?".
      CharacterConversion conversion{CharacterFate::no_form, 0};
      std::string reason = "not valid UTF-8";
      if (d.valid) {
        conversion = body_byte_for(d.code_point);
        reason = refusal_reason(conversion.fate, d.code_point);
      }
      if (conversion.fate != CharacterFate::stored) {
        if (!options_.replace) {
          problems.push_back({line.number, column, reason});
          // Goes on along the line, so that one run reports every bad character in it and not just
          // the first.
          continue;
        }
        conversion.byte = '?';
        ++replaced_;
      }
      out.bytes += static_cast<char>(conversion.byte);
      out.columns.push_back(column);
    }
    return out;
  }

 private:
  const BuildOptions& options_;
  int& replaced_;
};

bool only_spaces(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Greedy folding at the last space before the band's edge; a word wider than the band
// is cut where it reaches the edge.
std::vector<std::string> fold_line(const std::string& line, bool first_row) {
  std::vector<std::string> pieces;
  size_t start = 0;
  bool first = first_row;
  for (;;) {
    std::string_view rest = std::string_view(line).substr(start);
    LineReach reach = measure_line(rest, first);
    if (reach.fits) {
      pieces.emplace_back(rest);
      return pieces;
    }
    // At least one byte is taken each time round, or an edge of 0 would loop forever.
    size_t edge = std::max<size_t>(reach.first_over, 1);
    // The byte at the edge is searched too, so a word that ends right at the edge stays whole:
    // "abc def" with an edge of 3 finds the space at 3 and gives "abc".
    size_t space = rest.substr(0, edge + 1).find_last_of(' ');
    // A space with only spaces before it is no place to cut, or an indented long word would leave
    // its indent behind as an empty row: "  abcdef" with an edge of 4 gives "  ab", not "".
    size_t cut = space != std::string_view::npos && space > 0 && !only_spaces(rest.substr(0, space)) ? space : edge;
    std::string piece(rest.substr(0, cut));
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    pieces.push_back(piece);
    start += cut;
    while (start < line.size() && line[start] == ' ') ++start;
    // Only spaces were left after the cut; returning here avoids an empty last piece.
    if (start >= line.size()) return pieces;
    first = false;
  }
}

void check_widths(const std::vector<ConvertedLine>& lines, bool wrap, std::vector<BuildProblem>& problems,
                  std::vector<std::string>& body_lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const ConvertedLine& line = lines[i];
    // The first row of a quotation is indented and so has kFirstRowIndent fewer columns than the
    // later ones.
    const bool first_row = i == 0;
    LineReach reach = measure_line(line.bytes, first_row);
    if (reach.fits) {
      body_lines.push_back(line.bytes);
      continue;
    }
    if (!wrap) {
      int band = kBandColumns - (first_row ? kFirstRowIndent : 0);
      problems.push_back({line.number, line.columns[reach.first_over],
                          "line is wider than the band (" + std::to_string(band) + " columns on a quotation's " +
                              (first_row ? "first line" : "later lines") + ")"});
      continue;
    }
    for (std::string& piece : fold_line(line.bytes, first_row)) {
      // A line of only % is what dump writes between quotations, so a body must not gain one by
      // folding. The lines gathered so far are not used once there is a problem.
      if (piece == "%") {
        problems.push_back({line.number, 0, "folding would leave a line that holds only %"});
        return;
      }
      body_lines.push_back(std::move(piece));
    }
  }
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string body;
  for (size_t i = 0; i < lines.size(); ++i) {
    // No line feed follows the last line: one empty line joins to an empty body, but two empty
    // lines join to "\n", which is not empty.
    if (i > 0) body += '\n';
    body += lines[i];
  }
  return body;
}

}  // namespace

// Every record fits below 2 GiB, so a quote file cannot outgrow its 32-bit offsets.
static_assert(int64_t{kMaxEntries} * (kHeaderBytes + INT16_MAX) < INT32_MAX);

BuildResult convert_quotations(std::string_view text, const BuildOptions& options) {
  BuildResult result;
  QuotationConverter converter(options, result.replaced);
  for (const TextQuotation& quotation : split_quotations(text)) {
    std::vector<BuildProblem> problems;
    std::vector<ConvertedLine> lines;
    for (const TextLine& line : quotation.lines) lines.push_back(converter.convert_line(line, problems));
    std::vector<std::string> body_lines;
    if (problems.empty()) check_widths(lines, options.wrap, problems, body_lines);
    std::string body = join_lines(body_lines);
    // Relies on every quotation having at least one line.
    const int first_line = quotation.lines.front().number;
    // The body is also empty when conversion failed, so problems must be looked at first, or a
    // refused quotation would vanish without a report.
    if (problems.empty() && body.empty()) continue;

    // Counts only what is stored, so numbers have no gaps: if the second of three quotations is
    // left out, the third becomes 2.
    const int number = static_cast<int>(result.stored.size()) + 1;
    if (problems.empty() && number > kMaxEntries) {
      problems.push_back({first_line, 0, "more than " + std::to_string(kMaxEntries) + " quotations"});
    } else if (problems.empty() && body.size() > static_cast<size_t>(INT16_MAX)) {
      problems.push_back({first_line, 0, "quotation is longer than 32767 bytes"});
    } else if (problems.empty() && !format_header_text(number, static_cast<int>(body.size()))) {
      // In 8 characters "1000 999" fits and "1000 1000" does not, so the higher the number, the
      // shorter the body may have to be.
      problems.push_back({first_line, 0,
                          "quotation " + std::to_string(number) + " of " + std::to_string(body.size()) +
                              " bytes does not fit a record header (number, space and length in 8 characters)"});
    }
    if (problems.empty()) {
      result.stored.push_back({number, std::move(body)});
    } else if (options.skip) {
      result.skipped.push_back(problems.front());
    } else {
      // Later quotations are still converted and may be stored, so a caller must look at problems
      // before using stored.
      result.problems.insert(result.problems.end(), problems.begin(), problems.end());
    }
  }
  return result;
}
