#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/code_page_437.h"
#include "screen/display.h"
#include "screen/output_buffer.h"

// The picture without colours: for standard output that is not a terminal (a file, a
// pipe: 80 columns, UTF-8), and for a terminal that takes no escape sequences (its
// width, its locale's character set). A grid that grows downward instead of scrolling,
// starting at column 1 of row 1. On flush the rows drawn go out as text with no escape
// sequences and no trailing spaces, joined by line ends; the last row is left open,
// since standard output continues on it.
class PlainTextDisplay final : public Display {
 public:
  static constexpr int kMaxColumns = 80;
  // Far more rows than any drawing reaches, so that the window never scrolls.
  static constexpr int kRows = 1 << 24;

  explicit PlainTextDisplay(OutputBuffer& out, int columns = kMaxColumns,
                            TerminalCharset charset = TerminalCharset::utf8);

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
  using Row = std::array<uint8_t, kMaxColumns>;
  Row& row(int number);

  OutputBuffer& out_;
  int columns_;
  const std::array<GlyphForm, 256>& glyphs_;
  CellPosition cursor_;
  std::vector<Row> rows_;
};
