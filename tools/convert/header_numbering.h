#pragma once

#include <vector>

// A record header holds the quote number, one space and the body's length in 8
// characters, so the longer a body, the smaller the number it can have:
//   length 10,000 and more: 1 to 99;   1,000 to 9,999: 1 to 999;
//   100 to 999: 1 to 9,999;            below 100: any number up to 16,384.
int largest_number_for_length(int length, int max_entries);

// A length's class by the largest number its header can hold: 0 for 99, 1 for 999, 2
// for 9,999, 3 for no limit below max_entries. Fitting keeps each class in its order.
inline constexpr int kSizeClasses = 4;
int size_class(int length, int max_entries);

struct NumberingCandidate {
  int length = 0;
};

struct Numbering {
  // For each candidate, in its order: its number from 1, or, when it cannot be stored,
  // minus the number it would have had (past max_entries: too many).
  std::vector<int> number;
  int stored = 0;
  int moved = 0;  // numbered out of their order, to fit
};

// Plain numbering gives the quotations 1, 2, 3, ... in their order, passing over those
// whose header does not fit. Fitting keeps that order except where a quotation must
// move forward for its header to fit: it then moves no further than it must, as late as
// still leaves a fitting number for it and for every quotation of its size after it.
Numbering number_quotations(const std::vector<NumberingCandidate>& candidates, bool fit, int max_entries);
