#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/byte_lanes.h"
#include "layout/column_step.h"

// The build's fast paths over plain lines: printable ASCII and tabs, whose width on the
// band is counted from their bytes (layout/column_step.h), found 16 or 8 bytes at a
// time.


inline size_t printable_run(std::string_view line, size_t at) {
  size_t end = at;
  for (; end + 8 <= line.size(); end += 8)
    if (lanes_not_printable(load_lanes(line.data() + end)) != 0) break;
  while (end < line.size() && is_printable_ascii(static_cast<uint8_t>(line[end]))) ++end;
  return end;
}

// A width not worked out yet.
inline constexpr int64_t kUnknownWidth = -2;

// The end of the line that starts at start: the index of its line feed, or the piece's
// size. On the way, 8 bytes at a time, the columns the line takes on the screen if it is
// plain, printable ASCII and tabs (a tab taking 8), or -1 once a byte shows it is not;
// then the rest is left to memchr(3).
// Inlined: called once a line, its call costs as much as a short line's scan.
[[gnu::always_inline]] inline size_t scan_line(std::string_view piece, size_t start, int64_t& columns) {
  const char* bytes = piece.data();
  int64_t tabs = 0;
  size_t at = start;
  auto line_end = [&](size_t from) {
    const void* feed = std::memchr(bytes + from, '\n', piece.size() - from);
    return feed == nullptr ? piece.size() : static_cast<size_t>(static_cast<const char*>(feed) - bytes);
  };
  auto ended = [&](size_t end) {
    columns = plain_line_columns(static_cast<int64_t>(end - start), tabs);
    return end;
  };
#if defined(__SSE2__)
  for (; at + 16 <= piece.size(); at += 16) {
    for (unsigned other = not_printable_in_16(bytes + at); other != 0; other &= other - 1) {
      const size_t i = at + static_cast<size_t>(std::countr_zero(other));
      if (bytes[i] == '\n') return ended(i);
      if (bytes[i] != kTab) {
        columns = -1;
        return line_end(i);
      }
      ++tabs;
    }
  }
#endif
  for (; at + 8 <= piece.size(); at += 8) {
    for (uint64_t other = lanes_not_printable(load_lanes(bytes + at)); other != 0; other &= other - 1) {
      const size_t i = at + static_cast<size_t>(std::countr_zero(other)) / 8;
      if (bytes[i] == '\n') return ended(i);
      if (bytes[i] != kTab) {
        columns = -1;
        return line_end(i);
      }
      ++tabs;
    }
  }
  for (; at < piece.size(); ++at) {
    const uint8_t b = static_cast<uint8_t>(bytes[at]);
    if (b == '\n') return ended(at);
    if (b == kTab) {
      ++tabs;
    } else if (!is_printable_ascii(b)) {
      columns = -1;
      return line_end(at);
    }
  }
  return ended(piece.size());
}

// The columns a line (without its line feed) takes if it is plain, or -1.
inline int64_t plain_width(std::string_view line) {
  int64_t columns = kUnknownWidth;
  scan_line(line, 0, columns);
  return columns;
}

// Appends a line of printable ASCII and tabs with its tabs laid out as spaces to stops
// every 8 columns of the band, the line drawn from column 1 + lead; returns the
// columns it takes after the lead.
inline int append_at_stops(std::string_view line, int lead, std::string& out) {
  int column = 1 + lead;
  for (size_t at = 0; at < line.size();) {
    const void* tab = std::memchr(line.data() + at, kTab, line.size() - at);
    const size_t end = tab == nullptr ? line.size() : static_cast<size_t>(static_cast<const char*>(tab) - line.data());
    out.append(line, at, end - at);
    column += static_cast<int>(end - at);
    if (end == line.size()) break;
    const int next = text_column_after(column, kTab);
    out.append(static_cast<size_t>(next - column), ' ');
    column = next;
    at = end + 1;
  }
  return column - 1 - lead;
}
