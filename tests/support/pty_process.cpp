#include "tests/support/pty_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "base/narrow.h"
#include "tests/support/process.h"

namespace {

using Clock = std::chrono::steady_clock;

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
                                   const TerminalRunSettings& settings) {
  setsid();
  int slave = open(slave_name, O_RDWR);
  if (slave < 0) _exit(126);
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  if (slave > 2) close(slave);
  if (settings.nonblocking_output) fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
  // A program ended by SIGQUIT leaves no core file behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  setenv("TERM", "xterm", 1);
  setenv("LANG", "C.UTF-8", 1);
  for (const char* name : {"NO_COLOR", "LC_ALL", "LC_CTYPE", "COLORTERM", "STY", "TMUX"}) unsetenv(name);
  for (const std::string& entry : settings.environment) putenv(const_cast<char*>(entry.c_str()));
  if (!settings.flags_file.empty()) setenv("FLAGS_FILE", settings.flags_file.c_str(), 1);
  if (!settings.background_job) exec_or_exit(argv);
  // The job's shell signals it: the harness knows only the shell. Its wait returns when
  // the job ends or stops, with 128 and the signal that did it.
  std::string script = "set -m; \"$0\" \"$@\" & ";
  if (!settings.job_pid_file.empty()) {
    setenv("JOB_PID_FILE", settings.job_pid_file.c_str(), 1);
    script += "echo $! > \"$JOB_PID_FILE.new\"; mv \"$JOB_PID_FILE.new\" \"$JOB_PID_FILE\"; ";
    if (settings.kill_after_signal_ms > 0) script += "sleep " + std::to_string(settings.signal_ms / 1000.0) + "; ";
  } else if (settings.signal != 0) {
    script += "sleep " + std::to_string(settings.signal_ms / 1000.0) + "; kill -" + std::to_string(settings.signal) +
              " $!; ";
  }
  if (settings.kill_after_signal_ms > 0)
    script += "sleep " + std::to_string(settings.kill_after_signal_ms / 1000.0) + "; kill -KILL $!; ";
  script += "wait $!";
  if (settings.kill_after_signal_ms > 0) script += "; s=$?; grep ^flags: /proc/$$/fdinfo/1 > \"$FLAGS_FILE\"; exit $s";
  std::vector<std::string> job{"/bin/bash", "-c", script};
  job.insert(job.end(), argv.begin(), argv.end());
  exec_or_exit(job);
}


// The pseudo-terminal of one run: its two ends, the far one held open here too so that
// what the program leaves unread can be read afterwards.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  std::string slave_name;

  ~PseudoTerminal() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

bool open_pseudo_terminal(PseudoTerminal& pty, int columns, int rows) {
  pty.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) {
    ADD_FAILURE() << "cannot have a pseudo-terminal: " << std::strerror(errno);
    return false;
  }
  pty.slave_name = ptsname(pty.master);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ioctl(pty.master, TIOCSWINSZ, &ws);
  pty.slave = open(pty.slave_name.c_str(), O_RDWR | O_NOCTTY);
  if (pty.slave < 0) {
    ADD_FAILURE() << "cannot open the pseudo-terminal " << pty.slave_name << ": " << std::strerror(errno);
    return false;
  }
  return true;
}

void send(int fd, const std::string& bytes) {
  ssize_t ignored = write(fd, bytes.data(), bytes.size());
  (void)ignored;
}

// Writes bytes to the terminal as a program would, and false when it could not take
// them all without waiting.
bool send_without_waiting(int fd, const std::string& bytes) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const ssize_t n = write(fd, bytes.data(), bytes.size());
  const int error = errno;
  fcntl(fd, F_SETFL, flags);
  if (n != static_cast<ssize_t>(bytes.size()))
    ADD_FAILURE() << "the terminal took " << n << " of " << bytes.size() << " bytes: " << std::strerror(error);
  return n == static_cast<ssize_t>(bytes.size());
}

// The terminal's line mode as the program left it, and whatever was typed but not read.
void read_what_was_left(const PseudoTerminal& pty, TerminalRunResult& result) {
  termios mode{};
  tcgetattr(pty.slave, &mode);
  result.echo_after = (mode.c_lflag & ECHO) != 0;
  result.canonical_after = (mode.c_lflag & ICANON) != 0;
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  tcsetattr(pty.slave, TCSANOW, &mode);
  result.leftover = read_waiting(pty.slave, 0);
}

// The pid that a background job's shell wrote, or 0 before it has.
pid_t job_pid_in(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char digits[16] = {};
  const ssize_t n = read(fd, digits, sizeof digits - 1);
  close(fd);
  return n > 0 ? narrow<pid_t>(std::atoi(digits)) : 0;
}

void note_ending(int wait_status, TerminalRunResult& result) {
  result.exited = !result.timed_out && WIFEXITED(wait_status);
  if (result.exited) result.status = WEXITSTATUS(wait_status);
  if (!result.timed_out && WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
}

}  // namespace

// Until the program ends: types and signals when the settings say, reads what it writes
// unless the terminal is stalled, and kills it at the timeout.
TerminalRunResult run_on_pseudo_terminal(const std::vector<std::string>& argv, const TerminalRunSettings& settings,
                                         int columns, int rows,
                                         const std::function<void(const char*, size_t, int)>& shown) {
  TerminalRunResult result;
  PseudoTerminal pty;
  if (!open_pseudo_terminal(pty, columns, rows)) return result;
  if (!settings.typed_ahead.empty()) send(pty.master, settings.typed_ahead);
  if (!settings.written_before.empty() && !send_without_waiting(pty.slave, settings.written_before)) {
    return result;
  }

  const auto start = Clock::now();
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return result;
  }
  if (child == 0) {
    exec_in_terminal(pty.slave_name.c_str(), argv, settings);
  }
  auto show = [&](const std::string& bytes) {
    result.sent += bytes;
    if (!bytes.empty()) shown(bytes.data(), bytes.size(), pty.master);
  };
  int wait_status = 0;
  size_t typed = 0;
  bool signalled = settings.signal == 0 || (settings.background_job && settings.job_pid_file.empty());
  for (bool done = false; !done;) {
    const auto running_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    for (; typed < settings.typed_later.size() && running_ms >= settings.typed_later[typed].ms; ++typed)
      send(pty.master, settings.typed_later[typed].bytes);
    if (!signalled && running_ms >= settings.signal_ms) {
      const pid_t target = settings.job_pid_file.empty() ? child : job_pid_in(settings.job_pid_file);
      if (target > 0) {
        kill(target, settings.signal);
        signalled = true;
      }
    }
    // A stalled terminal reads again only once the harness's signal to a job has gone.
    const bool stalled = running_ms < settings.stall_ms || (!settings.job_pid_file.empty() && !signalled);
    if (stalled && settings.stall_ms > 0) {
      usleep(5000);  // the terminal reads nothing yet: a large write must wait
    } else {
      show(read_waiting(pty.master, 5));
    }
    if (waitpid(child, &wait_status, WNOHANG) == child) {
      done = true;
      result.exit_ms = static_cast<int>(running_ms);
    } else if (Clock::now() - start > std::chrono::milliseconds(settings.timeout_ms)) {
      kill(child, SIGKILL);
      waitpid(child, &wait_status, 0);
      result.timed_out = true;
      done = true;
    }
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  show(read_waiting(pty.master, 20));
  read_what_was_left(pty, result);
  note_ending(wait_status, result);
  return result;
}
