#pragma once

#include <optional>

#include "base/code_page_437.h"
#include "screen/display.h"
#include "screen/output_buffer.h"

// Renders cells on a real terminal through ECMA-48 sequences and UTF-8, into the
// buffered standard output, with relative motion only: glyphs, CR, IND (one row down,
// scrolling on the bottom row) and CUU/CUF/CUB. The terminal is never asked where its
// cursor stands, so the picture goes wherever that is and the terminal scrolls it.
//
// The console is told that the cursor starts at column 1 of the window's last row. Every
// line feed there is a scroll to the console and an IND to the terminal, which scrolls
// or just moves down, and either way the cells drawn keep their places relative to the
// cursor. The column is unknown until the console places it (column_placed): until then
// glyphs go wherever the terminal's cursor stands, and the terminal wraps them itself.
//
// Colours are sent as the terminal's palette numbers (its theme decides what they look
// like); or, where it has 256 colours, as the entries of its 6 x 6 x 6 cube nearest the
// PC text screen's own 16, which themes leave alone; or, where it takes 24-bit colour,
// as the PC's RGB values themselves. dvtm ignores the bright foregrounds (90-97): it
// gets the colour's dark number, bold.
enum class TerminalColours { palette, palette_bright_as_bold, cube, rgb };

class TerminalDisplay final : public Display {
 public:
  // The window is the terminal's whole height and at most max_columns of its width,
  // from the left. Glyphs are sent in the terminal's character set.
  TerminalDisplay(OutputBuffer& out, ScreenSize terminal, int max_columns,
                  TerminalCharset charset = TerminalCharset::utf8, TerminalColours colours = TerminalColours::palette);

  ScreenSize size() const override { return window_; }
  CellPosition cursor() const override { return cursor_; }
  void set_cursor(CellPosition position) override { cursor_ = position; }
  TextAttribute attribute_at(CellPosition position) const override;
  void put_glyphs(CellPosition position, std::string_view glyphs, TextAttribute attribute) override;
  void clear_row_from(CellPosition position, TextAttribute attribute) override;
  void clear_all(TextAttribute attribute) override;
  void scroll_up(TextAttribute fill) override;
  void clear_rows_down(int row, int count, TextAttribute attribute) override;
  void ring_bell() override;
  void column_placed() override;
  bool column_known() const override { return column_known_; }
  void flush() override;

 private:
  // The SGR state of the terminal: each colour as its parameter (39 or 30-37 or 90-97;
  // 49 or 40-47), or as 38 or 48 with a cube entry (16-231) or an RGB value (0xRRGGBB),
  // by the display's colours; bold; blink; reverse video, which draws a block as a cell
  // of its colour.
  struct Pen {
    int foreground = 39;
    int background = 49;
    int32_t foreground_value = -1;  // with foreground 38
    int32_t background_value = -1;  // with background 48
    bool bold = false;
    bool blink = false;
    bool reverse = false;

    friend bool operator==(const Pen&, const Pen&) = default;
  };


  Pen pen_for(TextAttribute attribute, bool reverse = false) const;
  void set_foreground(Pen& pen, int pc_colour) const;
  void set_background(Pen& pen, int pc_colour) const;
  void put_stand_in_blocks(std::string_view glyphs, TextAttribute attribute);
  void make_room(size_t bytes);
  void emit(std::string_view piece);
  void send_pen(TextAttribute attribute);
  void send_pen(const Pen& wanted);
  void change_pen(const Pen& wanted);
  void send_control(int count, char final);
  void move_terminal_cursor(CellPosition to);
  void paint_to_window_end(CellPosition from, TextAttribute attribute);
  void paint_scrolled_in_row();
  void note_glyph_written();

  OutputBuffer& out_;
  const std::array<GlyphForm, 256>& glyphs_;
  // The character set has no blocks: they are drawn as cells of their colour.
  bool blocks_in_colour_;
  TerminalColours colours_;
  ScreenSize terminal_;
  ScreenSize window_;
  CellPosition cursor_;
  // Where the terminal's cursor stands, in the console's coordinates. Its column is
  // only relative to the real one until column_known_.
  CellPosition terminal_cursor_;
  bool column_known_ = false;
  // A glyph went into the terminal's last column: its cursor is shown there, and the
  // next glyph would first wrap. A carriage return ends that state on every terminal.
  bool wrap_pending_ = false;
  // A scroll brought in a row that must show these colours. Some terminals fill it with
  // the current background and others with their own, and some never erase in colour,
  // so it is painted with spaces, unless what is drawn next paints the whole row anyway.
  std::optional<TextAttribute> unpainted_row_;
  Pen pen_;
  // The attribute pen_ was last set for, while nothing else has set it since.
  TextAttribute pen_attribute_{};
  bool pen_is_for_attribute_ = false;
  // Until the first colour the terminal's pen is whatever the shell left: drawing in
  // the colours found is drawing in it, and the first colour resets everything else
  // (reverse, underline, bold, italic), so that the band carries only its own.
  bool pen_known_ = false;
};
