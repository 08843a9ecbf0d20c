#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/convert/body_spool.h"
#include "tools/convert/build_options.h"
#include "tools/convert/build_problem.h"
#include "tools/convert/record_stream.h"

// What a build produces: the quotations stored, where their bodies lie, and what it
// found; what the library's image is laid out from.
// 16 bytes, so that the list of 16,384 of them stays small. Its body (code page 437
// bytes, lines joined by line feeds) lies at place in the result's spool, or in its
// records.
struct StoredQuotation {
  int64_t place = 0;
  int32_t number = 0;
  int32_t length = 0;
};

struct BuildResult {
  // The bodies of every quotation that passed, each lane in text order; none once the
  // build is refused, so that a refused text holds no memory and no room.
  BodySpool bodies;
  // Instead, where the numbers are known as the quotations come: the quote file itself,
  // its records written as they were stored.
  std::unique_ptr<RecordStream> records;
  std::vector<StoredQuotation> stored;  // in number order, their bodies in bodies or records
  // With skip off, any problem refuses the whole build: every one found is here.
  ProblemList problems;
  // With skip on, the first problem of each quotation left out.
  ProblemList skipped;
  // Of the quotations stored: characters replaced with "?", and given their closest form.
  int replaced = 0;
  int transliterated = 0;
  int left_out_by_length = 0;  // quotations outside the length bounds asked for
  int duplicates = 0;          // quotations alike to one before them (left out with unique)
  int empty = 0;               // empty quotations, left out
  // With verbose on and no on_replacement, every character replaced in a stored
  // quotation, in the order found.
  std::vector<Replacement> replacements;
  int folded_lines = 0;      // lines that --wrap folded
  int folded_quotations = 0;
  int renumbered = 0;        // quotations that --fit-headers moved out of their order
};
