#include "tests/support/pty_terminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tools/utf8.h"

namespace {

int colour_index(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return kDefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;  // an RGB colour: the program never sends one
}

// Reads what is waiting on fd without blocking.
std::string read_waiting(int fd, int wait_ms) {
  std::string bytes;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0 || !(p.revents & POLLIN)) break;
    char chunk[4096];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
    wait_ms = 0;
  }
  return bytes;
}

[[noreturn]] void exec_in_terminal(const char* slave_name, const std::vector<std::string>& argv,
                                   const std::vector<std::string>& environment, bool background, bool nonblocking) {
  setsid();
  int slave = open(slave_name, O_RDWR);
  if (slave < 0) _exit(126);
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  if (slave > 2) close(slave);
  if (nonblocking) fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
  // A program ended by SIGQUIT leaves no core file behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", "C.UTF-8", 1);
  for (const char* name : {"NO_COLOR", "LC_ALL", "LC_CTYPE"}) unsetenv(name);
  for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
  if (!background) exec_or_exit(argv);
  std::vector<std::string> job{"/bin/bash", "-c", "set -m; \"$0\" \"$@\" & wait $!"};
  job.insert(job.end(), argv.begin(), argv.end());
  exec_or_exit(job);
}

}  // namespace

EmulatedTerminal::EmulatedTerminal(int columns, int rows) : columns_(columns), rows_(rows) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &EmulatedTerminal::on_output, this);
  screen_ = vterm_obtain_screen(vt_);
  static VTermScreenCallbacks callbacks{};
  callbacks.bell = &EmulatedTerminal::on_bell;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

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
  vterm_input_write(vt_, bytes.data(), bytes.size());
  master_fd_ = saved;
}

void EmulatedTerminal::place_cursor(int column, int row) {
  feed("\033[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

TerminalRunResult EmulatedTerminal::run(const std::vector<std::string>& argv,
                                        const TerminalRunSettings& settings) {
  TerminalRunResult result;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
  const char* slave_name = ptsname(master);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(settings.reported_rows >= 0 ? settings.reported_rows : rows_);
  ws.ws_col = static_cast<unsigned short>(settings.reported_columns >= 0 ? settings.reported_columns : columns_);
  ioctl(master, TIOCSWINSZ, &ws);
  // Held open here too, so that what the program leaves unread can be read afterwards.
  int slave = open(slave_name, O_RDWR | O_NOCTTY);
  if (slave < 0) {
    ADD_FAILURE() << "cannot open the pseudo-terminal " << slave_name << ": " << std::strerror(errno);
    close(master);
    return result;
  }
  if (!settings.typed_ahead.empty()) {
    ssize_t ignored = write(master, settings.typed_ahead.data(), settings.typed_ahead.size());
    (void)ignored;
  }

  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(slave);
    close(master);
    return result;
  }
  if (child == 0) exec_in_terminal(slave_name, argv, settings.environment, settings.background_job,
                                    settings.nonblocking_output);

  master_fd_ = master;
  answering_ = settings.answer_queries;
  int wait_status = 0;
  bool done = false;
  bool typed = settings.typed_later.empty();
  bool signalled = settings.signal == 0;
  while (!done) {
    const auto now = std::chrono::steady_clock::now();
    auto running_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    if (!typed && running_ms >= settings.typed_later_ms) {
      ssize_t ignored = write(master, settings.typed_later.data(), settings.typed_later.size());
      (void)ignored;
      typed = true;
    }
    if (!signalled && running_ms >= settings.signal_ms) {
      kill(child, settings.signal);
      signalled = true;
    }
    pollfd p{master, POLLIN, 0};
    if (running_ms < settings.stall_ms) {
      // The terminal reads nothing yet: a large write must wait.
      usleep(5000);
    } else if (poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
      char chunk[4096];
      ssize_t n = read(master, chunk, sizeof chunk);
      if (n > 0) {
        result.sent.append(chunk, static_cast<size_t>(n));
        vterm_input_write(vt_, chunk, static_cast<size_t>(n));
      }
    }
    if (waitpid(child, &wait_status, WNOHANG) == child) {
      done = true;
      result.exit_ms = static_cast<int>(running_ms);
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (!done && elapsed > std::chrono::milliseconds(settings.timeout_ms)) {
      kill(child, SIGKILL);
      waitpid(child, &wait_status, 0);
      result.timed_out = true;
      done = true;
    }
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string rest = read_waiting(master, 20);
  result.sent += rest;
  vterm_input_write(vt_, rest.data(), rest.size());
  master_fd_ = -1;

  termios mode{};
  tcgetattr(slave, &mode);
  result.echo_after = (mode.c_lflag & ECHO) != 0;
  result.canonical_after = (mode.c_lflag & ICANON) != 0;
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  tcsetattr(slave, TCSANOW, &mode);
  result.leftover = read_waiting(slave, 0);
  close(slave);
  close(master);

  result.exited = !result.timed_out && WIFEXITED(wait_status);
  if (result.exited) result.status = WEXITSTATUS(wait_status);
  if (!result.timed_out && WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  return result;
}

uint32_t EmulatedTerminal::code_point(int column, int row) const {
  VTermScreenCell cell{};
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

bool EmulatedTerminal::blink(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.blink != 0;
}

std::string EmulatedTerminal::row_text(int row) const {
  std::string text;
  for (int c = 1; c <= columns_; ++c) {
    uint32_t cp = code_point(c, row);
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
