#include "tools/convert/header_numbering.h"

#include <algorithm>
#include <array>

#include "format/library_format.h"

namespace {

// The numbers a header can hold below the unlimited class, by the length's digits.
constexpr std::array<int, 3> kLimits = {99, 999, 9999};
// The classes with a limit are 0 to 2; this one, past them, has none (every number that
// an index can hold fits), and stands for "no class" where one is chosen.
constexpr int kUnlimitedClass = static_cast<int>(kLimits.size());
static_assert(kSizeClasses == kUnlimitedClass + 1);

Numbering plain_numbering(const std::vector<NumberingCandidate>& candidates, int max_entries) {
  Numbering result;
  result.number.reserve(candidates.size());
  for (const NumberingCandidate& c : candidates) {
    const int number = result.stored + 1;
    if (number > max_entries || number > largest_number_for_length(c.length, max_entries)) {
      result.number.push_back(-number);
    } else {
      result.number.push_back(number);
      ++result.stored;
    }
  }
  return result;
}

}  // namespace

int size_class(int length, int max_entries) {
  const int largest = largest_number_for_length(length, max_entries);
  for (int c = 0; c < kUnlimitedClass; ++c)
    if (largest <= kLimits[static_cast<size_t>(c)]) return c;
  return kUnlimitedClass;
}

// digits(number) + 1 + digits(length) <= 8: 10^(7 - digits(length)) - 1.
static_assert(kHeaderTextBytes == 8);
int largest_number_for_length(int length, int max_entries) {
  const int largest = length < 10 ? 999999 : length < 100 ? 99999 : length < 1000 ? 9999 : length < 10000 ? 999
                      : length < 100000 ? 99 : length < 1000000 ? 9 : 0;
  return std::min(largest, max_entries);
}

Numbering number_quotations(const std::vector<NumberingCandidate>& candidates, bool fit, int max_entries) {
  if (!fit) return plain_numbering(candidates, max_entries);
  Numbering result;
  result.number.assign(candidates.size(), 0);
  // The classes with a limit, each in the collection's order; the others are taken only
  // as the earliest not numbered yet.
  std::array<std::vector<int>, kLimits.size()> queue;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const int c = size_class(candidates[i].length, max_entries);
    if (c < kUnlimitedClass) queue[static_cast<size_t>(c)].push_back(static_cast<int>(i));
  }
  // More quotations of a class than numbers below its limit: the last ones cannot fit.
  int below = 0;
  int left_out = 0;
  for (size_t c = 0; c < kLimits.size(); ++c) {
    below += static_cast<int>(queue[c].size());
    while (below > kLimits[c]) {
      const int last = queue[c].back();
      queue[c].pop_back();
      result.number[static_cast<size_t>(last)] = -(last + 1);
      --below, ++left_out;
    }
  }
  std::array<size_t, kLimits.size()> head{};
  auto remaining = [&](size_t c) { return static_cast<int>(queue[c].size() - head[c]); };
  size_t earliest = 0;  // the first in the collection's order not numbered yet
  const int total = static_cast<int>(candidates.size()) - left_out;
  for (int position = 1; position <= total; ++position) {
    while (result.number[earliest] != 0) ++earliest;
    // The tightest class that has no number to spare must take this one: the earliest of
    // it and the classes tighter still.
    size_t allowed = kUnlimitedClass;
    int count = 0;
    for (size_t c = 0; c < kLimits.size(); ++c) {
      count += remaining(c);
      if (count > 0 && count == kLimits[c] - position + 1) {
        allowed = c;
        break;
      }
    }
    size_t index = earliest;
    if (allowed < kUnlimitedClass) {
      size_t chosen = kUnlimitedClass;
      for (size_t c = 0; c <= allowed; ++c)
        if (remaining(c) > 0 && (chosen == kUnlimitedClass || queue[c][head[c]] < queue[chosen][head[chosen]])) chosen = c;
      index = static_cast<size_t>(queue[chosen][head[chosen]]);
      if (index != earliest) ++result.moved;
    }
    const int c = size_class(candidates[index].length, max_entries);
    if (c < kUnlimitedClass) ++head[static_cast<size_t>(c)];
    result.number[index] = position > max_entries ? -position : position;
    if (position <= max_entries) ++result.stored;
  }
  return result;
}
