#include "screen/cursor_query.h"

#include <cerrno>
#include <ctime>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "screen/terminal_restore.h"

namespace {

constexpr char kQueries[] = "\033[6n\033[c";
// Both replies together are some 30 bytes; a terminal that sends more is answering
// something else, and the rest is read only to keep it from reaching the shell.
constexpr size_t kReplyLimit = 256;
// Larger numbers come from no real terminal.
constexpr int kNumberLimit = 99999;

bool input_waiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool write_all(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Reads what the terminal sends until the sentinel's answer ends or the time is up.
QueryReplies read_replies(int fd, int wait_ms) {
  char buffer[kReplyLimit];
  size_t length = 0;
  QueryReplies replies;
  const long long deadline = now_ms() + wait_ms;
  for (;;) {
    long long left = deadline - now_ms();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char chunk[64];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && length < kReplyLimit; ++i) buffer[length++] = chunk[i];
    replies = scan_query_replies({buffer, length});
    if (replies.sentinel_answered) break;
  }
  return replies;
}

// Reads a decimal number at bytes[i]; empty when there is no digit or it is too large.
std::optional<int> read_number(std::string_view bytes, size_t& i) {
  size_t start = i;
  int value = 0;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
    value = value * 10 + (bytes[i] - '0');
    if (value > kNumberLimit) return std::nullopt;
    ++i;
  }
  if (i == start) return std::nullopt;
  return value;
}

}  // namespace

QueryReplies scan_query_replies(std::string_view bytes) {
  QueryReplies replies;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\033' || bytes[i + 1] != '[') continue;
    size_t j = i + 2;
    if (j < bytes.size() && bytes[j] == '?') {
      ++j;
      while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
      if (j < bytes.size() && bytes[j] == 'c') replies.sentinel_answered = true;
      continue;
    }
    std::optional<int> row = read_number(bytes, j);
    if (!row || j >= bytes.size() || bytes[j] != ';') continue;
    ++j;
    std::optional<int> column = read_number(bytes, j);
    if (!column || j >= bytes.size() || bytes[j] != 'R') continue;
    if (*row >= 1 && *column >= 1 && !replies.cursor) replies.cursor = CellPosition{*column, *row};
  }
  return replies;
}

std::optional<CellPosition> query_cursor_position(int tty_fd, int wait_ms) {
  termios saved{};
  if (tcgetattr(tty_fd, &saved) != 0) return std::nullopt;

  // No echo and no line editing, so the reply is neither shown nor held for a line end.
  // Signals stay on: Ctrl-C reaches the handler that puts this mode back.
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  note_terminal_mode_changed(tty_fd, saved);
  // TCSANOW keeps what the user typed ahead; TCSAFLUSH would throw it away.
  if (tcsetattr(tty_fd, TCSANOW, &raw) != 0) {
    restore_terminal_mode();
    return std::nullopt;
  }
  // Typed-ahead input shows only now: with line editing on, a line not yet ended is
  // invisible to poll. Left unread, it goes back to the shell when the mode returns.
  QueryReplies replies;
  if (!input_waiting(tty_fd) && write_all(tty_fd, kQueries, sizeof kQueries - 1))
    replies = read_replies(tty_fd, wait_ms);
  restore_terminal_mode();
  return replies.cursor;
}
