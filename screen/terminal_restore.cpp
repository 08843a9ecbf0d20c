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
  // "/proc/self/fd/N" for colour_fd: opened, it is a description of the terminal of the
  // program's own, which may be made non-blocking without touching the shell's.
  char own_path[32] = {};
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
// write cut short is ended by the reset's own ESC.
void reset_colours(int shared_fd, const char* own_path) {
  static const char kReset[] = "\033[0m";
  // A background job's write to a terminal with tostop raises SIGTTOU, which would stop
  // the process instead of ending it; ignored, the write goes through.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, nullptr);
  // Without a description of its own, the reset is written only when poll says the
  // terminal takes it; the shell's description is never changed.
  const int own = open(own_path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const int fd = own >= 0 ? own : shared_fd;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (size_t sent = 0; sent < sizeof kReset - 1;) {
    if (own < 0) {
      pollfd ready{fd, POLLOUT, 0};
      const int left = kResetWaitMs - milliseconds_since(start);
      if (left <= 0 || poll(&ready, 1, left) <= 0 || !(ready.revents & POLLOUT)) break;
    }
    const ssize_t n = write(fd, kReset + sent, sizeof kReset - 1 - sent);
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
  if (own >= 0) close(own);
}

// Only async-signal-safe calls: sigaction, open, close, write, poll, clock_gettime, raise.
void restore_and_reraise(int signal_number) {
  const int saved_errno = errno;
  if (g_restore.colour_fd >= 0) reset_colours(g_restore.colour_fd, g_restore.own_path);
  errno = saved_errno;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);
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
}

void note_terminal_colours_changed(int fd) {
  if (g_restore.own_path[0] == '\0') {
    static const char kPrefix[] = "/proc/self/fd/";
    char digits[12];
    int count = 0;
    for (unsigned n = static_cast<unsigned>(fd); count == 0 || n > 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
    char* out = g_restore.own_path;
    for (const char* c = kPrefix; *c != '\0'; ++c) *out++ = *c;
    while (count > 0) *out++ = digits[--count];
    *out = '\0';
  }
  g_restore.colour_fd = fd;
}
