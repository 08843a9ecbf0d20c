#pragma once

#include <optional>

#include "screen/display.h"
#include "screen/output_buffer.h"

// Renders cells on a real terminal through ECMA-48 sequences and UTF-8, into the
// buffered standard output. It keeps two cursors: the console's, and where the
// terminal's own cursor stands, and moves the latter only when something is drawn or
// the output is flushed.
class TerminalDisplay final : public Display {
 public:
  // start is the cursor that the terminal reported; without one, column 1 of the last
  // row is taken, and the first move places the terminal's cursor absolutely. The window
  // is the terminal's whole height and at most max_columns of its width, from the left.
  TerminalDisplay(OutputBuffer& out, ScreenSize terminal, std::optional<CellPosition> start,
                  int max_columns);

  ScreenSize size() const override { return window_; }
  CellPosition cursor() const override { return cursor_; }
  void set_cursor(CellPosition position) override { cursor_ = position; }
  TextAttribute attribute_at(CellPosition position) const override;
  void put_glyph(CellPosition position, uint8_t glyph, TextAttribute attribute) override;
  void clear_row_from(CellPosition position, TextAttribute attribute) override;
  void clear_all(TextAttribute attribute) override;
  void scroll_up(TextAttribute fill) override;
  void ring_bell() override;
  void flush() override;

 private:
  // The SGR state of the terminal, as parameters: 39 or 30-37 or 90-97; 49 or 40-47.
  struct Pen {
    int foreground = 39;
    int background = 49;
    bool blink = false;

    friend bool operator==(const Pen&, const Pen&) = default;
  };

  static Pen pen_for(TextAttribute attribute);
  void send_pen(TextAttribute attribute);
  void erase_to_window_end();
  void move_terminal_cursor(CellPosition to);
  void send_cursor_position(CellPosition to);

  OutputBuffer& out_;
  ScreenSize terminal_;
  ScreenSize window_;
  CellPosition cursor_;
  CellPosition terminal_cursor_;
  bool terminal_cursor_known_;
  // A glyph went into the last column: the terminal's cursor is shown there, and the
  // next glyph would first wrap. A carriage return ends that state on every terminal.
  bool wrap_pending_ = false;
  Pen pen_;
  // Until the first glyph the terminal's pen is whatever the shell left.
  bool pen_known_ = false;
};
