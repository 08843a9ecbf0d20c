#include "driver/terminal_size.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <sys/ioctl.h>

#include "base/narrow.h"
#include "layout/band.h"

namespace {

constexpr ScreenSize kFallbackSize{kBandColumns, 25};

bool sized(const winsize& ws) { return ws.ws_col != 0 && ws.ws_row != 0; }

int64_t milliseconds_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

// SIGWINCH is blocked while it is waited for, and the size looked at again once it is,
// so that a resize just before the wait is not missed; one that leaves 0 x 0 again is
// waited past.
void wait_for_a_size(int fd, winsize& ws, int wait_ms) {
  sigset_t winch, before;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  if (sigprocmask(SIG_BLOCK, &winch, &before) != 0) return;
  const int64_t deadline = milliseconds_now() + wait_ms;
  while (ioctl(fd, TIOCGWINSZ, &ws) == 0 && !sized(ws)) {
    const int64_t left = deadline - milliseconds_now();
    if (left <= 0) break;
    const timespec wait{narrow<time_t>(left / 1000), narrow<long>(left % 1000 * 1000000)};
    if (sigtimedwait(&winch, nullptr, &wait) < 0 && errno != EINTR) break;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

std::optional<ScreenSize> terminal_size(int fd, int wait_ms) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return std::nullopt;
  if (!sized(ws)) wait_for_a_size(fd, ws, wait_ms);
  if (!sized(ws)) return kFallbackSize;
  return ScreenSize{ws.ws_col, ws.ws_row};
}
