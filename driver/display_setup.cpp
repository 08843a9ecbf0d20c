#include "driver/display_setup.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "screen/cursor_query.h"
#include "screen/plain_text_display.h"
#include "screen/quote_layout.h"
#include "screen/terminal_display.h"
#include "screen/terminal_restore.h"

namespace {

// Long enough for a terminal across a slow link, short enough not to be noticed.
constexpr int kCursorQueryWaitMs = 150;
constexpr ScreenSize kFallbackSize{80, 25};

ScreenSize terminal_size(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return kFallbackSize;
  return {ws.ws_col, ws.ws_row};
}

bool same_terminal(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && sa.st_rdev == sb.st_rdev;
}

// The question goes to the controlling terminal, which must be the one that shows
// standard output; without one, standard input if it is that terminal.
std::optional<CellPosition> ask_cursor(int out_fd, ScreenSize size) {
  std::optional<CellPosition> position;
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0 && same_terminal(tty, out_fd)) {
    position = query_cursor_position(tty, kCursorQueryWaitMs);
  } else if (isatty(STDIN_FILENO) && same_terminal(STDIN_FILENO, out_fd)) {
    position = query_cursor_position(STDIN_FILENO, kCursorQueryWaitMs);
  }
  if (tty >= 0) close(tty);
  // A report outside the window is no report.
  if (position && (position->column > size.columns || position->row > size.rows)) position.reset();
  return position;
}

}  // namespace

std::unique_ptr<Display> choose_display(OutputBuffer& out, CursorQuery query) {
  if (!isatty(out.fd())) return std::make_unique<PlainTextDisplay>(out);
  install_terminal_restore_handlers();
  ScreenSize size = terminal_size(out.fd());
  std::optional<CellPosition> start;
  if (query == CursorQuery::ask) start = ask_cursor(out.fd(), size);
  // The picture is made for 80 columns: on a wider terminal the console's window is the
  // 80 columns at the left, so that the band is as wide as its rules.
  return std::make_unique<TerminalDisplay>(out, size, start, kBandColumns);
}
