#include "tools/band_width.h"

#include <algorithm>

#include "screen/quote_layout.h"
#include "screen/screen_bytes.h"

LineReach measure_line(std::string_view line, bool first_row) {
  LineReach reach;
  int at = first_row ? kFirstRowIndent : 0;
  reach.columns = at;
  for (size_t i = 0; i < line.size(); ++i) {
    at = band_column_after(at, static_cast<uint8_t>(line[i]));
    if (at > kBandColumns && reach.fits) {
      reach.fits = false;
      reach.first_over = i;
    }
    reach.columns = std::max(reach.columns, at);
  }
  return reach;
}
