#pragma once

#include <cstdio>
#include <string_view>

#include "tools/report/report.h"
#include "tools/report/verdict.h"

// Writes entry n (counted from 1 in index order) in the text form, after a line with its
// place and its quote number. An n that is no entry's is named as given.
Verdict show_entry(const char* quote_path, const char* index_path, long n, std::string_view given, std::FILE* out,
                   const Report& report);

// Lists, one line each, the entries whose text holds needle, ASCII letters matched
// without regard to case: the entry's place, its quote number and its first line.
// How find writes an entry found: labelled with its place and quote number, as show
// does, the entries between lines of "%"; or in the text form, as dump does, for
// build to read.
enum class FoundForm { labelled, text };

// What find looks for: a text, or with extended set a POSIX extended regular expression
// (regcomp(3)), matched without regard to case on each quotation's text form.
struct FindRequest {
  std::string_view text;
  bool extended = false;
  FoundForm form = FoundForm::labelled;
};

Verdict find_entries(const char* quote_path, const char* index_path, const FindRequest& request,
                     std::FILE* out, const Report& report);
