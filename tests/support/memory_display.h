#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/display.h"

struct Cell {
  uint8_t glyph = ' ';
  TextAttribute attribute;

  friend bool operator==(const Cell&, const Cell&) = default;
};

// A W x H grid of cells and a cursor, kept in memory: what tests draw into.
class MemoryDisplay final : public Display {
 public:
  MemoryDisplay(ScreenSize size, CellPosition cursor, TextAttribute fill);

  ScreenSize size() const override { return size_; }
  CellPosition cursor() const override { return cursor_; }
  void set_cursor(CellPosition position) override { cursor_ = position; }
  TextAttribute attribute_at(CellPosition position) const override;
  void put_glyphs(CellPosition position, std::string_view glyphs, TextAttribute attribute) override;
  void clear_row_from(CellPosition position, TextAttribute attribute) override;
  void clear_all(TextAttribute attribute) override;
  void scroll_up(TextAttribute fill) override;
  void ring_bell() override { ++bells_; }
  void flush() override {}

  const Cell& cell(CellPosition position) const;
  Cell& cell(CellPosition position);
  // The glyph bytes of one row, as stored.
  std::string row_glyphs(int row) const;
  int bells() const { return bells_; }

 private:
  ScreenSize size_;
  CellPosition cursor_;
  std::vector<Cell> cells_;
  int bells_ = 0;
};
