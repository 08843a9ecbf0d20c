#include "screen/terminal_restore.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "base/ending_signals.h"

namespace {

struct RestoreState {
  volatile sig_atomic_t colour_fd = -1;
};

RestoreState g_restore;

// How long a terminal that has stopped reading is waited for before the program ends
// without its reset: the queue may hold other programs' output, so nothing is flushed
// to make room, and a signal must still end the run promptly.
constexpr int kResetWaitMs = 60;

int milliseconds_since(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
}

// Queues the reset without blocking and without discarding anything: a terminal that
// takes output again within the wait gets it. An escape sequence that the interrupted
// write cut short is ended by the reset's own ESC. On a description that blocks (the
// shell's), the reset is written only when poll says the terminal takes it, and the
// description is never changed.
void write_reset(int fd, const char* reset, size_t length) {
  const int flags = fcntl(fd, F_GETFL);
  const bool blocks = flags < 0 || (flags & O_NONBLOCK) == 0;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (size_t sent = 0; sent < length;) {
    if (blocks) {
      pollfd ready{fd, POLLOUT, 0};
      const int left = kResetWaitMs - milliseconds_since(start);
      if (left <= 0 || poll(&ready, 1, left) <= 0 || !(ready.revents & POLLOUT)) break;
    }
    const ssize_t n = write(fd, reset + sent, length - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int left = kResetWaitMs - milliseconds_since(start);
    if (n == 0 || errno != EAGAIN || left <= 0) break;
    pollfd ready{fd, POLLOUT, 0};
    poll(&ready, 1, left);
  }
}

void reset_colours(int fd) {
  // A background job's write to a terminal with tostop raises SIGTTOU, which would stop
  // the process instead of ending it; ignored, the write goes through.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &before);
  write_reset(fd, kColourReset.data(), kColourReset.size());
  sigaction(SIGTTOU, &before, nullptr);
}

// Only async-signal-safe calls: sigaction, fcntl, write, poll, clock_gettime, raise.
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

// A stop leaves the terminal to the shell, which must not get it coloured: the colours
// are reset, and the process stops as the signal would have stopped it. When it is
// continued, the handler stands again for the next stop.
void restore_and_stop(int signal_number) {
  const int saved_errno = errno;
  if (g_restore.colour_fd >= 0) reset_colours(g_restore.colour_fd);
  struct sigaction fallback {}, handler {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, &handler);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  raise(signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);  // the stop comes here, pending till now
  sigprocmask(SIG_BLOCK, &just_this, nullptr);
  sigaction(signal_number, &handler, nullptr);
  errno = saved_errno;
}

void install_handler(int signal_number, const struct sigaction& action) {
  struct sigaction previous {};
  if (sigaction(signal_number, &action, &previous) == 0 && previous.sa_handler == SIG_IGN)
    sigaction(signal_number, &previous, nullptr);
}

}  // namespace

// One call for each signal, which sets the handler and reads the one it replaces; a
// signal the caller chose to ignore (nohup, a background job) gets that back and stays
// ignored. While the handler runs, every other ending signal waits.
void install_terminal_restore_handlers() {
  struct sigaction action {};
  action.sa_handler = restore_and_reraise;
  action.sa_mask = ending_signal_set();
  for (int s : kEndingSignals) install_handler(s, action);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install_handler(s, action);
  action.sa_handler = restore_and_stop;
  action.sa_flags = SA_RESTART;
  for (int s : kCatchableStopSignals) install_handler(s, action);
}

void note_terminal_colours_changed(int fd) { g_restore.colour_fd = fd; }
