#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/code_page_437.h"
#include "layout/band.h"
#include "screen/display.h"
#include "screen/output_buffer.h"

// The picture without colours: for standard output that is not a terminal (a file, a
// pipe: 80 columns, UTF-8), and for a terminal that takes no escape sequences (its
// width, its locale's character set). A grid that grows downward instead of scrolling,
// starting at column 1 of row 1. On flush the rows drawn go out as text with no escape
// sequences and no trailing spaces, joined by line ends; the last row is left open,
// since standard output continues on it.
//
// The first rows lie in the display itself, which holds a screenful and more; past
// them all rows move to a mapping of their own, where the kernel gives zeroed pages
// only as rows are written (byte 0 shows as a blank). The run asks nothing of an
// allocator.
class PlainTextDisplay final : public Display {
 public:
  static constexpr int kMaxColumns = kBandColumns;
  // More rows than any drawing reaches (a body holds at most 32,767 line feeds), so
  // that the window never scrolls.
  static constexpr int kRows = 1 << 16;

  explicit PlainTextDisplay(OutputBuffer& out, int columns = kMaxColumns,
                            TerminalCharset charset = TerminalCharset::utf8);
  PlainTextDisplay(const PlainTextDisplay&) = delete;
  PlainTextDisplay& operator=(const PlainTextDisplay&) = delete;
  ~PlainTextDisplay();

  ScreenSize size() const override { return {columns_, kRows}; }
  CellPosition cursor() const override { return cursor_; }
  void set_cursor(CellPosition position) override { cursor_ = position; }
  TextAttribute attribute_at(CellPosition position) const override;
  void put_glyphs(CellPosition position, std::string_view glyphs, TextAttribute attribute) override;
  void clear_row_from(CellPosition position, TextAttribute attribute) override;
  void clear_all(TextAttribute attribute) override;
  void scroll_up(TextAttribute fill) override;
  // A bell has no place in a text file.
  void ring_bell() override {}
  void flush() override;

 private:
  // The kMaxColumns cells of row number (from 1).
  uint8_t* row(int number);
  void clear_rows();

  OutputBuffer& out_;
  int columns_;
  const std::array<GlyphForm, 256>& glyphs_;
  CellPosition cursor_;
  static constexpr int kOwnRows = 50;
  uint8_t own_cells_[kOwnRows * kMaxColumns] = {};
  uint8_t* cells_ = own_cells_;  // kOwnRows rows, or kRows once mapped
  bool mapped_ = false;
  size_t rows_used_ = 0;
  // Where rows go when no mapping can be made: drawn, never shown.
  uint8_t spare_row_[kMaxColumns] = {};
};
