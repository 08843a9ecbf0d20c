#include "tools/band_width.h"

#include <algorithm>
#include <cstdint>

#include "screen/quote_layout.h"
#include "screen/screen_bytes.h"

// The cursor's column less one is how far the line has reached. Most lines hold no byte
// that moves the cursor otherwise than one on: their reach is their length.
LineReach measure_line(std::string_view line, bool first_row) {
  LineReach reach;
  int column = 1 + (first_row ? kFirstRowIndent : 0);
  if (std::none_of(line.begin(), line.end(), [](char c) { return static_cast<uint8_t>(c) < 0x20; })) {
    const int64_t end = column - 1 + static_cast<int64_t>(line.size());
    reach.columns = static_cast<int>(std::min<int64_t>(end, INT32_MAX));
    reach.fits = end <= kBandColumns;
    if (!reach.fits) reach.first_over = static_cast<size_t>(kBandColumns - (column - 1));
    return reach;
  }
  reach.columns = column - 1;
  for (size_t i = 0; i < line.size(); ++i) {
    column = band_column_after(column, static_cast<uint8_t>(line[i]));
    if (column - 1 > kBandColumns && reach.fits) {
      reach.fits = false;
      reach.first_over = i;
    }
    reach.columns = std::max(reach.columns, column - 1);
  }
  return reach;
}
