// The converter's characters: a line's UTF-8 in code page 437, each character stored,
// given its closest form, replaced or refused, its column placed only when a problem
// must be.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "format/text_form.h"
#include "layout/column_step.h"
#include "tools/convert/library_build.h"
#include "tools/convert/plain_lines.h"
#include "tools/convert/transliteration.h"

namespace {

ProblemKind problem_for(CharacterFate fate) {
  switch (fate) {
    case CharacterFate::no_form: return ProblemKind::no_form;
    case CharacterFate::acts_as_control: return ProblemKind::control_glyph;
    case CharacterFate::bare_control: return ProblemKind::bare_control;
    case CharacterFate::stored: break;
  }
  return ProblemKind::invalid_utf8;
}

// The bytes that are their own body byte (the tab too: this is for lines whose tabs are
// not laid out at stops). A line holds no line feed.
size_t stored_run(std::string_view line, size_t at) {
  size_t end = printable_run(line, at);
  while (end < line.size() && kStandsForItself[static_cast<uint8_t>(line[end])]) {
    end = printable_run(line, end + 1);
  }
  return end;
}

// The text column of the character at byte at, with tab stops every 8 columns, worked
// out from where it was last asked: a line's problems are placed in one pass over it.
struct TextColumn {
  size_t at = 0;
  int column = 1;

  int of(std::string_view line, size_t target) {
    while (at < target) {
      const uint8_t b = static_cast<uint8_t>(line[at]);
      if (b < 0x80) {
        column = text_column_after(column, b);
        ++at;
      } else {
        ++column;  // a glyph, or the "?" in its place
        at += static_cast<size_t>(std::max(decode_utf8(line, at).length, 1));
      }
    }
    return column;
  }
};

}  // namespace

// Appends the line in code page 437 to out. Runs of bytes that are their own body byte
// are copied whole, and a character's column is worked out only when a problem must be
// placed.
void QuotationConverter::convert_stored_runs(std::string_view line, BuildProblem where, std::string& out) {
  TextColumn column;
  for (size_t at = 0; at < line.size();) {
    const size_t run = stored_run(line, at);
    out.append(line.data() + at, run - at);
    at = run;
    if (at == line.size()) break;
    if (const size_t wide = append_stored_characters(line, at, out); wide > at) {
      at = wide;
      continue;
    }
    const DecodedCharacter d = decode_utf8(line, at);
    CharacterConversion conversion = d.valid ? body_byte_for(d.code_point) : CharacterConversion{};
    if (conversion.fate == CharacterFate::stored) {
      out += static_cast<char>(conversion.byte);
    } else if (options_.replace && d.valid) {
      out += replacement_for(d, conversion.fate, where, options_.verbose ? column.of(line, at) : 0);
    } else {
      BuildProblem p = where;
      p.kind = d.valid ? problem_for(conversion.fate) : ProblemKind::invalid_utf8;
      p.column = column.of(line, at);
      p.character = d.code_point;
      add_problem(p);
      out += '?';
    }
    at += static_cast<size_t>(std::max(d.length, 1));
  }
}

// Appends the line in code page 437 to out, tabs laid out at their stops where asked:
// when storing it (Pass::store), its problems counted and reported; when placing one
// of them (Pass::place), each byte's text column also put in columns.
// With tabs laid out at their stops, the stops are the band's, where the line is drawn
// from column 1 + lead, so that a table's first line lines up with the rest; the
// columns given are still the text's own, as an editor shows them.
void QuotationConverter::convert_characters(std::string_view line, int lead, BuildProblem where,
                                                       std::string& out, Pass pass, std::vector<int>& columns) {
  const bool placing = pass == Pass::place;
  if (!placing && !options_.expand_tabs) {
    convert_stored_runs(line, where, out);
    return;
  }
  int column = 1;
  int drawn = 1 + lead;  // where the next byte is drawn
  for (size_t at = 0; at < line.size();) {
    // Printable ASCII stands for itself, one column a character.
    const size_t plain = printable_run(line, at);
    if (plain > at) {
      const int n = static_cast<int>(plain - at);
      out.append(line.data() + at, plain - at);
      if (placing)
        for (int k = 0; k < n; ++k) columns.push_back(column + k);
      column += n;
      drawn += n;
      at = plain;
      continue;
    }
    const DecodedCharacter d = static_cast<uint8_t>(line[at]) < 0x80
                                   ? DecodedCharacter{static_cast<uint8_t>(line[at]), 1, true}
                                   : decode_utf8(line, at);
    at += static_cast<size_t>(d.length);
    const CharacterConversion conversion = d.valid ? body_byte_for(d.code_point) : CharacterConversion{};
    if (conversion.fate != CharacterFate::stored) {
      // In its place, so that the line's width is still measured right. Counted and
      // reported on the first pass.
      std::string_view form = "?";
      // A byte that is no UTF-8 is of another character set (--charset), never replaced.
      if (options_.replace && d.valid) {
        form = placing ? form_for(d, conversion.fate) : replacement_for(d, conversion.fate, where, column);
      } else if (!placing) {
        BuildProblem p = where;
        p.kind = d.valid ? problem_for(conversion.fate) : ProblemKind::invalid_utf8;
        p.column = column;
        p.character = d.code_point;
        add_problem(p);
      }
      out += form;
      if (placing) columns.insert(columns.end(), form.size(), column);
      column += 1;
      drawn += static_cast<int>(form.size());
      continue;
    }
    if (conversion.byte == kTab && options_.expand_tabs) {
      const int spaces = text_column_after(drawn, kTab) - drawn;
      out.append(static_cast<size_t>(spaces), ' ');
      if (placing) columns.insert(columns.end(), static_cast<size_t>(spaces), column);
      drawn += spaces;
    } else {
      out += static_cast<char>(conversion.byte);
      if (placing) columns.push_back(column);
      drawn = band_column_after(drawn, conversion.byte);
    }
    column = text_column_after(column, conversion.byte);
  }
}

std::string_view QuotationConverter::form_for(const DecodedCharacter& d, CharacterFate fate) {
  if (d.valid && (fate == CharacterFate::no_form || fate == CharacterFate::acts_as_control)) {
    const std::string& closest = transliteration().closest_form(d.code_point);
    if (!closest.empty()) return closest;
  }
  return "?";
}

std::string_view QuotationConverter::replacement_for(const DecodedCharacter& d, CharacterFate fate,
                                                                 const BuildProblem& where, int column) {
  const std::string_view form = form_for(d, fate);
  // A closest form is never "?" alone.
  if (form == "?") {
    ++draft_.replaced;
  } else {
    ++draft_.transliterated;
  }
  if (options_.verbose && draft_.let_go == 0)
    draft_.replacements.push_back({where.input, where.line, column, d.valid, d.code_point, std::string(form)});
  return form;
}

// With skip off every problem refuses the build and is counted as found; with skip on
// only the first of each quotation names why it is left out.
