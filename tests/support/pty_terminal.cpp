/*
 * Shows a program's terminal output on a libvterm screen and lets tests read back cells, colours
 * and the cursor. During a run, the bytes read from the pseudo-terminal are fed to the emulator in
 * bounded pieces, and its replies go back through the output callback to the same terminal. The
 * master descriptor is what switches replies on: it is -1 outside a run, and then they are
 * dropped. The screen is not reset between runs, so prepared content and earlier output stay on
 * it.
 */
#include "tests/support/pty_terminal.h"

#include <algorithm>
#include <string>

#include <unistd.h>
#include <vterm.h>

#include "tests/support/utf8_text.h"

namespace {

// The default test comes first because libvterm flags a default colour separately from its kind:
// such a colour also carries an indexed or RGB value, which would otherwise be returned.
int colour_index(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return kDefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return kRgbColour;
}

// libvterm 0.1.4 gathers a run of text's code points in an array on its stack, sized by
// the bytes of one call: a few megabytes in one call overflow the stack.
constexpr size_t kLargestFeed = 64 * 1024;

void feed_in_pieces(VTerm* vt, const char* bytes, size_t count) {
  // For example, 150000 bytes go in as 65536, 65536 and 18928; a count of 0 makes no call.
  for (size_t done = 0; done < count;) {
    const size_t piece = std::min(count - done, kLargestFeed);
    vterm_input_write(vt, bytes + done, piece);
    done += piece;
  }
}

}  // namespace

EmulatedTerminal::EmulatedTerminal(int columns, int rows) : columns_(columns), rows_(rows) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &EmulatedTerminal::on_output, this);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer, not a copy, so the table must outlive the constructor. All
  // emulators can share it, since the object itself travels as the user pointer.
  static VTermScreenCallbacks callbacks{};
  callbacks.bell = &EmulatedTerminal::on_bell;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

// The screen belongs to the terminal and is freed with it.
EmulatedTerminal::~EmulatedTerminal() { vterm_free(vt_); }

int EmulatedTerminal::on_bell(void* user) {
  ++static_cast<EmulatedTerminal*>(user)->bells_;
  return 1;
}

void EmulatedTerminal::on_output(const char* bytes, size_t length, void* user) {
  auto* self = static_cast<EmulatedTerminal*>(user);
  if (!self->answering_ || self->master_fd_ < 0) return;
  ssize_t ignored = write(self->master_fd_, bytes, length);
  (void)ignored;
}

void EmulatedTerminal::feed(const std::string& bytes) {
  int saved = master_fd_;
  master_fd_ = -1;  // replies to prepared bytes go nowhere
  feed_in_pieces(vt_, bytes.data(), bytes.size());
  master_fd_ = saved;
}

// The escape sequence takes the row first: column 5, row 2 is sent as "2;5H" after the introducer.
void EmulatedTerminal::place_cursor(int column, int row) {
  feed("\033[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

TerminalRunResult EmulatedTerminal::run(const std::vector<std::string>& argv,
                                        const TerminalRunSettings& settings) {
  answering_ = settings.answer_queries;
  // These change only the size the pseudo-terminal reports; the emulator's grid keeps its own. A
  // reported 0 is passed on, as only negative values mean "not set".
  const int columns = settings.reported_columns >= 0 ? settings.reported_columns : columns_;
  const int rows = settings.reported_rows >= 0 ? settings.reported_rows : rows_;
  TerminalRunResult result = run_on_pseudo_terminal(argv, settings, columns, rows,
                                                    [this](const char* bytes, size_t count, int terminal) {
                                                      // Set before feeding, because libvterm calls
                                                      // on_output from within the feed.
                                                      master_fd_ = terminal;
                                                      feed_in_pieces(vt_, bytes, count);
                                                    });
  // The run has closed this descriptor by now, and its number may be reused.
  master_fd_ = -1;
  return result;
}

uint32_t EmulatedTerminal::code_point(int column, int row) const {
  VTermScreenCell cell{};
  // libvterm counts from 0, row first, so column 1, row 1 is {0, 0}.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.chars[0];
}

int EmulatedTerminal::foreground(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return colour_index(cell.fg, true);
}

int EmulatedTerminal::background(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return colour_index(cell.bg, false);
}

int32_t EmulatedTerminal::rgb(int column, int row, bool foreground) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  const VTermColor& c = foreground ? cell.fg : cell.bg;
  // A real colour fits in 24 bits and is never negative, so -1 stays distinct: red 255, green 128,
  // blue 0 gives 0xFF8000.
  if (colour_index(c, foreground) != kRgbColour) return -1;
  return (int32_t{c.rgb.red} << 16) | (int32_t{c.rgb.green} << 8) | c.rgb.blue;
}

bool EmulatedTerminal::blink(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.blink != 0;
}

CellAttributes EmulatedTerminal::attributes(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  CellAttributes a;
  a.bold = cell.attrs.bold != 0;
  a.italic = cell.attrs.italic != 0;
  a.underline = cell.attrs.underline != 0;
  a.reverse = cell.attrs.reverse != 0;
  a.strike = cell.attrs.strike != 0;
  a.blink = cell.attrs.blink != 0;
  return a;
}

std::string EmulatedTerminal::row_text(int row) const {
  std::string text;
  for (int c = 1; c <= columns_; ++c) {
    uint32_t cp = code_point(c, row);
    // Unwritten cells hold 0 and become spaces, so the trim below drops them like written ones; a
    // blank row gives an empty string.
    append_utf8(text, cp == 0 ? U' ' : static_cast<char32_t>(cp));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int EmulatedTerminal::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int EmulatedTerminal::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}
