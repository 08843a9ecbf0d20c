#include "screen/terminal_restore.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "screen/interrupting_signals.h"

namespace {

struct RestoreState {
  volatile sig_atomic_t colour_fd = -1;
};

RestoreState g_restore;

// How long a terminal that has stopped reading is waited for before the output it has
// not taken is discarded to make room for the reset.
constexpr int kResetWaitMs = 30;

// Writes the reset without ever blocking: on a terminal that takes nothing within the
// wait, the output still queued for it is flushed first. An escape sequence cut short
// there is ended by the reset's own ESC.
void reset_colours(int fd) {
  static const char kReset[] = "\033[0m";
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  if (write(fd, kReset, sizeof kReset - 1) < 0 && errno == EAGAIN) {
    pollfd ready{fd, POLLOUT, 0};
    if (poll(&ready, 1, kResetWaitMs) <= 0) tcflush(fd, TCOFLUSH);
    ssize_t ignored = write(fd, kReset, sizeof kReset - 1);
    (void)ignored;
  }
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
}

// Only async-signal-safe calls: fcntl, write, poll, tcflush, sigaction, raise.
void restore_and_reraise(int signal_number) {
  const int saved_errno = errno;
  if (g_restore.colour_fd >= 0) reset_colours(g_restore.colour_fd);
  errno = saved_errno;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);
}

}  // namespace

// One call for each signal, which sets the handler and reads the one it replaces; a
// signal the caller chose to ignore (nohup, a background job) gets that back and stays
// ignored.
void install_terminal_restore_handlers() {
  struct sigaction action {};
  action.sa_handler = restore_and_reraise;
  sigemptyset(&action.sa_mask);
  for (int s : kInterruptingSignals) sigaddset(&action.sa_mask, s);
  for (int s : kInterruptingSignals) {
    struct sigaction previous {};
    if (sigaction(s, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) sigaction(s, &previous, nullptr);
  }
}

void note_terminal_colours_changed(int fd) { g_restore.colour_fd = fd; }
