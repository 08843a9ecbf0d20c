#include "tools/band_width.h"

#include <algorithm>

#include "screen/quote_layout.h"

LineReach measure_line(std::string_view line, bool first_row) {
  LineReach reach;
  int at = first_row ? kFirstRowIndent : 0;
  reach.columns = at;
  for (size_t i = 0; i < line.size(); ++i) {
    switch (static_cast<unsigned char>(line[i])) {
      case 7: break;
      case 8: at = std::max(at - 1, 0); break;
      case 9: at += kTabSpaces; break;
      case 13: at = 0; break;
      default: ++at; break;
    }
    if (at > kBandColumns && reach.fits) {
      reach.fits = false;
      reach.first_over = i;
    }
    reach.columns = std::max(reach.columns, at);
  }
  return reach;
}
