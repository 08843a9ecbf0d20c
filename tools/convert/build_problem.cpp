/*
 * Puts a problem into words from its kind and the fields that go with it, leaving its place out.
 * Kinds about one character name it by code point, and kinds about size give the figures.
 */
#include <cstdint>
#include <cstdio>
#include <string>

#include "layout/band.h"
#include "format/library_format.h"
#include "tools/convert/build_problem.h"

namespace {

std::string code_point_name(char32_t c) {
  // Room for "U+", the eight hex digits a 32-bit value can need, and the ending null: 11 bytes.
  char name[16];
  // Pads to four digits and lets longer values grow: 7 gives U+0007, 0x1F600 gives U+1F600.
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

}  // namespace

// The texts give the format's limits in figures, whole, so that a search finds them.
static_assert(kMaxEntries == 16384 && INT16_MAX == 32767, "the problem texts name these limits");

std::string describe(const BuildProblem& p) {
  switch (p.kind) {
    case ProblemKind::invalid_utf8: return "not valid UTF-8";
    case ProblemKind::no_form: return "character " + code_point_name(p.character) + " has no code page 437 form";
    case ProblemKind::control_glyph:
      return "character " + code_point_name(p.character) +
             " is the glyph of a byte that acts as a control on the screen";
    case ProblemKind::bare_control:
      return "control character " + code_point_name(p.character) +
             " has no place in a quotation (write the glyph it should show)";
    case ProblemKind::too_wide:
      return p.first_row ? "line is wider than the band (" + std::to_string(kFirstRowColumns) +
                               " columns on a quotation's first line)"
                         : "line is wider than the band (" + std::to_string(kBandColumns) +
                               " columns on a quotation's later lines)";
    case ProblemKind::folds_to_separator: return "folding would leave a line that holds only %";
    case ProblemKind::too_long:
      // Above 0 only when a line was too long to keep; that line's size is then given, not the
      // body's.
      if (p.long_line > 0)
        return "quotation is longer than 32767 bytes: it holds a line of " + std::to_string(p.long_line) + " bytes";
      return "quotation of " + std::to_string(p.length) + " bytes is longer than 32767 bytes";
    case ProblemKind::header_too_small:
      return "quotation " + std::to_string(p.number) + " of " + std::to_string(p.length) +
             " bytes does not fit a record header (number, space and length in 8 characters)";
    case ProblemKind::too_many:
      // This quotation is not counted in more, so a more of 2 means three are past the limit.
      return p.more == 0 ? "more than 16384 quotations: this one is past them"
                         : "more than 16384 quotations: this one and the " + std::to_string(p.more) +
                               " after it are past them";
  }
  // Reached only by a value that is no enumerator, since every kind returns above.
  return {};
}

