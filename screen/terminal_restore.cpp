#include "screen/terminal_restore.h"

#include <csignal>

#include <unistd.h>

namespace {

struct RestoreState {
  volatile sig_atomic_t colour_fd = -1;
};

RestoreState g_restore;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Only async-signal-safe calls: write, sigaction, raise.
void restore_and_reraise(int signal_number) {
  if (g_restore.colour_fd >= 0) {
    static const char kReset[] = "\033[0m";
    ssize_t ignored = write(g_restore.colour_fd, kReset, sizeof kReset - 1);
    (void)ignored;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);
}

}  // namespace

void install_terminal_restore_handlers() {
  struct sigaction action {};
  action.sa_handler = restore_and_reraise;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  for (int s : kSignals) {
    struct sigaction previous {};
    sigaction(s, nullptr, &previous);
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

void note_terminal_colours_changed(int fd) { g_restore.colour_fd = fd; }
