#pragma once

#include <string>
#include <string_view>
#include <vector>

struct BuildOptions {
  bool wrap = false;     // fold lines that are too wide at word boundaries
  bool replace = false;  // put "?" for characters that cannot be shown
  bool skip = false;     // leave out quotations that cannot be stored, naming each
};

struct BuildProblem {
  int line = 0;
  int column = 0;  // in characters, from 1; 0 when the problem is the whole quotation
  std::string reason;
};

struct StoredQuotation {
  int number = 0;
  std::string body;  // code page 437 bytes, lines joined by line feeds
};

struct BuildResult {
  std::vector<StoredQuotation> stored;
  // With skip off, any problem refuses the whole build.
  std::vector<BuildProblem> problems;
  // With skip on, the first problem of each quotation left out.
  std::vector<BuildProblem> skipped;
  int replaced = 0;
};

// Turns the text form of a library into the quotations to store, numbered from 1 in
// file order. Quotations with an empty body are left out.
BuildResult convert_quotations(std::string_view text, const BuildOptions& options);
