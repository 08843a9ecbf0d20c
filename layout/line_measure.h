#pragma once

#include <cstddef>
#include <string_view>

// How far one body line reaches across the band as the screen draws it: the first row
// starts after a one-column indent, a tab takes 8 columns, a backspace steps back one
// (not past the row's start), a carriage return goes back to the start, a bell takes
// none, every other byte one.
struct LineReach {
  int columns = 0;         // the widest point reached
  size_t first_over = 0;   // the index of the first byte that passes the band's edge
  bool fits = true;
};

LineReach measure_line(std::string_view line, bool first_row);
