#include "layout/line_measure.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/byte_lanes.h"
#include "layout/band.h"
#include "layout/column_step.h"

// The cursor's column less one is how far the line has reached. Runs of bytes that
// move the cursor one on are measured whole.
LineReach measure_line(std::string_view line, bool first_row) {
  LineReach reach;
  int64_t column = 1 + (first_row ? kFirstRowIndent : 0);
  int64_t widest = column - 1;
  for (size_t i = 0; i < line.size();) {
    size_t run = i;
    // 8 bytes at a time: whether any of them is below 0x20.
    for (; run + 8 <= line.size(); run += 8)
      if (lanes_below(load_lanes(line.data() + run), 0x20) != 0) break;
    while (run < line.size() && static_cast<uint8_t>(line[run]) >= 0x20) ++run;
    if (run > i) {
      if (reach.fits && column - 1 + static_cast<int64_t>(run - i) > kBandColumns) {
        reach.fits = false;
        reach.first_over = i + static_cast<size_t>(kBandColumns - (column - 1));
      }
      column += static_cast<int64_t>(run - i);
      widest = std::max(widest, column - 1);
      i = run;
      if (i == line.size()) break;
    }
    column = band_column_after(static_cast<int>(std::min<int64_t>(column, INT32_MAX - kTabSpaces)),
                               static_cast<uint8_t>(line[i]));
    if (column - 1 > kBandColumns && reach.fits) {
      reach.fits = false;
      reach.first_over = i;
    }
    widest = std::max(widest, column - 1);
    ++i;
  }
  reach.columns = static_cast<int>(std::min<int64_t>(widest, INT32_MAX));
  return reach;
}
