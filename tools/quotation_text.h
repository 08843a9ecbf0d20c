#pragma once

#include <string_view>
#include <vector>

// The text form of a library: quotations separated by lines that hold only "%", as in
// the fortune collections of Unix systems. Lines end in LF, or in CR LF when every line
// of the file does; elsewhere a CR is part of its line.
struct TextLine {
  std::string_view text;
  int number = 0;  // counted from 1 in the file
};

struct TextQuotation {
  std::vector<TextLine> lines;
};

// Quotations with no line (two separators in a row, a separator first or last) are
// left out here.
std::vector<TextQuotation> split_quotations(std::string_view file);
