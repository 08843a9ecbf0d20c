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
// starting at column 1 of row 1. Its rows go out as text with no escape sequences and
// no trailing spaces, joined by line ends, as the drawing leaves them for a row below:
// only the row being drawn is held, so that memory does not grow with the rows, and an
// empty row costs a line feed. Nothing draws on a row above the one being drawn. On
// flush the last row goes out left open, since standard output continues on it.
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

  ScreenSize size() const override { return {columns_, kRows}; }
  CellPosition cursor() const override { return cursor_; }
  void set_cursor(CellPosition position) override { cursor_ = position; }
  TextAttribute attribute_at(CellPosition position) const override;
  void put_glyphs(CellPosition position, std::string_view glyphs, TextAttribute attribute) override;
  void clear_row_from(CellPosition position, TextAttribute attribute) override;
  // What was drawn and is not out yet is dropped.
  void clear_all(TextAttribute attribute) override;
  void scroll_up(TextAttribute fill) override;
  void clear_rows_down(int row, int count, TextAttribute attribute) override;
  // A bell has no place in a text file.
  void ring_bell() override {}
  void flush() override;

 private:
  // The row being drawn, once the drawing is at row number: the rows before it go out.
  uint8_t* row_at(int number);
  void write_row();

  OutputBuffer& out_;
  int columns_;
  const std::array<GlyphForm, 256>& glyphs_;
  CellPosition cursor_;
  int row_number_ = 1;  // of the row held
  int used_ = 0;        // its cells from column 1 that may hold a glyph; the rest are blank
  uint8_t row_[kMaxColumns];
};
