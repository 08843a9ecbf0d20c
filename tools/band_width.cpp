#include "tools/band_width.h"

#include <algorithm>

#include "screen/quote_layout.h"
#include "screen/screen_bytes.h"

// The cursor's column less one is how far the line has reached.
LineReach measure_line(std::string_view line, bool first_row) {
  LineReach reach;
  int column = 1 + (first_row ? kFirstRowIndent : 0);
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
