/*
 * Gives quotations the numbers of their record headers, where number and length share a few bytes,
 * so a long body can only take a small number. One way keeps the collection's order and turns away
 * what does not fit. The other sorts the candidates into classes by the largest number they can
 * take, and serves the tightest class first once its numbers run short. A negative result marks a
 * candidate that is not stored.
 */
#include "tools/build/header_numbering.h"

#include <algorithm>
#include <array>

#include "format/library_format.h"

namespace {

// The numbers a header can hold below the unlimited class, by the length's digits.
constexpr std::array<int, 3> kLimits = {99, 999, 9999};

int digits(int value) {
  int count = 1;
  for (; value >= 10; value /= 10) ++count;
  return count;
}

Numbering plain_numbering(const std::vector<NumberingCandidate>& candidates, int max_entries) {
  Numbering result;
  for (const NumberingCandidate& c : candidates) {
    const int number = result.stored + 1;
    // A refused candidate does not use up its number: stored stays as it is, so the next one tries
    // the same number.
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
  for (int c = 0; c < 3; ++c)
    if (largest <= kLimits[static_cast<size_t>(c)]) return c;
  return 3;
}

int largest_number_for_length(int length, int max_entries) {
  // digits(number) + 1 + digits(length) <= 8
  const int number_digits = kHeaderTextBytes - 1 - digits(length);
  int largest = 0;
  // With 8 bytes of text, a length of 1234 leaves 3 digits, hence 999; where no digit is left the
  // result is 0.
  for (int d = 0; d < number_digits && largest < max_entries; ++d) largest = largest * 10 + 9;
  return std::min(largest, max_entries);
}

Numbering number_quotations(const std::vector<NumberingCandidate>& candidates, bool fit, int max_entries) {
  if (!fit) return plain_numbering(candidates, max_entries);
  Numbering result;
  result.number.assign(candidates.size(), 0);
  // Each size class in the collection's order.
  std::array<std::vector<int>, 4> queue;
  for (size_t i = 0; i < candidates.size(); ++i)
    queue[static_cast<size_t>(size_class(candidates[i].length, max_entries))].push_back(static_cast<int>(i));
  // More quotations of a class than numbers below its limit: the last ones cannot fit.
  int below = 0;
  for (size_t c = 0; c < kLimits.size(); ++c) {
    below += static_cast<int>(queue[c].size());
    // The classes before this one already fit their lower limit, so the excess lies in this queue
    // and back() has an element.
    while (below > kLimits[c]) {
      const int left_out = queue[c].back();
      queue[c].pop_back();
      result.number[static_cast<size_t>(left_out)] = -(left_out + 1);
      --below;
    }
  }
  std::array<size_t, 4> head{};
  auto remaining = [&](size_t c) { return static_cast<int>(queue[c].size() - head[c]); };
  const int total = remaining(0) + remaining(1) + remaining(2) + remaining(3);
  for (int position = 1; position <= total; ++position) {
    // The tightest class that has no number to spare must take this one.
    size_t allowed = 3;
    int count = 0;
    for (size_t c = 0; c < kLimits.size(); ++c) {
      count += remaining(c);
      // The numbers from position to the limit are then just enough: at 90, ten waiting bodies of
      // class 0 need all of 90 to 99.
      if (count > 0 && count == kLimits[c] - position + 1) {
        allowed = c;
        break;
      }
    }
    auto earliest = [&](size_t last_class) {
      size_t chosen = 4;
      for (size_t c = 0; c <= last_class; ++c) {
        if (remaining(c) == 0) continue;
        if (chosen == 4 || queue[c][head[c]] < queue[chosen][head[chosen]]) chosen = c;
      }
      return chosen;
    };
    const size_t chosen = earliest(allowed);
    if (chosen != earliest(3)) ++result.moved;
    const int index = queue[chosen][head[chosen]++];
    result.number[static_cast<size_t>(index)] = position > max_entries ? -position : position;
    if (position <= max_entries) ++result.stored;
  }
  return result;
}
