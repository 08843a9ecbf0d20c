#pragma once

#include <functional>
#include <string>

#include "tools/convert/duplicate_finder.h"

struct BuildProblem;

// What build is asked to do: the command line's options, and where it tells what it
// found as it goes.
// A character that --replace gave another form, where it was found.
struct Replacement {
  int input = 0, line = 0, column = 0;
  bool valid = false;  // valid UTF-8: then character holds it
  char32_t character = 0;
  std::string form;
};

struct BuildOptions {
  bool wrap = false;         // fold lines that are too wide at spaces, keeping their indentation
  bool break_words = false;  // fold as wrap does, and break a word that reaches the edge there
  bool replace = false;      // put "?" for characters that cannot be shown
  bool skip = false;         // leave out quotations that cannot be stored, naming each
  bool expand_tabs = false;  // lay tabs out at 8-column stops, as the text was written
  bool fit_headers = false;  // number the quotations so that every record header fits
  bool verbose = false;      // every replacement and every quotation left out is listed
  bool quiet = false;        // (the command line's) only what refuses the build is said
  std::string charset;       // the texts' character set, as iconv(3) names it; empty for UTF-8
  // With verbose, where each replacement in a stored quotation goes as soon as the
  // quotation is stored, so that the list is never kept; without it, the list is kept
  // in the result.
  std::function<void(const Replacement&)> on_replacement;
  // Quotations alike to one stored before them (as alike tells) are counted; with unique,
  // only the first of each is stored. Each goes to on_duplicate, with where the first is.
  Alike alike = Alike::exactly;
  bool unique = false;
  std::function<void(TextPlace, TextPlace first)> on_duplicate;
  // An empty quotation (a "%" line right after another) is left out, counted, and its
  // second "%" line goes to on_empty.
  std::function<void(TextPlace)> on_empty;
  // With skip, where each quotation left out goes, with the problem that left it out, as
  // soon as it is found; the result then only counts them.
  std::function<void(const BuildProblem&)> on_skipped;
  // Quotations kept by their stored size: lines, and characters (body bytes, but the
  // line feeds between lines); -1 is no bound.
  struct {
    long max_lines = -1, min_lines = -1, max_characters = -1, min_characters = -1;
  } length;
};
