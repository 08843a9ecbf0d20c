/*
 * Keeps a screen as one vector of cells, row after row, with columns and rows counted from 1.
 * Drawing, clearing and scrolling work on that vector and leave the cursor where it was. Positions
 * must lie inside the grid.
 */
#include "tests/support/memory_display.h"

#include <algorithm>

MemoryDisplay::MemoryDisplay(ScreenSize size, CellPosition cursor, TextAttribute fill)
    : size_(size),
      cursor_(cursor),
      cells_(static_cast<size_t>(size.columns) * static_cast<size_t>(size.rows), Cell{' ', fill}) {}

const Cell& MemoryDisplay::cell(CellPosition p) const {
  // With 80 columns, column 3 of row 2 is at 1 * 80 + 2 = 82.
  return cells_[static_cast<size_t>((p.row - 1) * size_.columns + (p.column - 1))];
}

Cell& MemoryDisplay::cell(CellPosition p) {
  return cells_[static_cast<size_t>((p.row - 1) * size_.columns + (p.column - 1))];
}

TextAttribute MemoryDisplay::attribute_at(CellPosition position) const {
  return cell(position).attribute;
}

void MemoryDisplay::put_glyphs(CellPosition position, std::string_view glyphs, TextAttribute attribute) {
  // Cells of neighbouring rows touch, so glyphs past the last column would land in the next row.
  Cell* to = &cell(position);
  for (char g : glyphs) *to++ = Cell{static_cast<uint8_t>(g), attribute};
}

void MemoryDisplay::clear_row_from(CellPosition position, TextAttribute attribute) {
  for (int c = position.column; c <= size_.columns; ++c) cell({c, position.row}) = Cell{' ', attribute};
}

void MemoryDisplay::clear_all(TextAttribute attribute) {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attribute});
}

void MemoryDisplay::scroll_up(TextAttribute fill) {
  // Copying forwards is right for this overlap, as the target lies before the source. The last row
  // keeps its old cells until cleared below.
  std::copy(cells_.begin() + size_.columns, cells_.end(), cells_.begin());
  clear_row_from({1, size_.rows}, fill);
}

std::string MemoryDisplay::row_glyphs(int row) const {
  std::string text;
  for (int c = 1; c <= size_.columns; ++c) text += static_cast<char>(cell({c, row}).glyph);
  return text;
}
