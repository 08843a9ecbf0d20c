#pragma once

#include <functional>
#include <string>
#include <vector>

// How one program runs on a pseudo-terminal, and how it ended.
struct TerminalRunSettings {
  // Answer queries (cursor position, device attributes) as a terminal would, or stay
  // silent like a terminal that ignores them. Answers reach the program's input, so
  // they show in what is left there if it ever asked.
  bool answer_queries = true;
  // Bytes that reach the program's terminal input before it starts, as if typed ahead.
  std::string typed_ahead;
  // Extra environment entries (NAME=value, or NAME alone to remove one) for the
  // program, which otherwise gets TERM=xterm (16 colours), LANG=C.UTF-8, and neither
  // NO_COLOR nor LC_ALL nor LC_CTYPE.
  std::vector<std::string> environment;
  // Run the program as a background job of a shell with job control, which stays in
  // the foreground: a program that changes the terminal's mode is then stopped.
  bool background_job = false;
  // A run still going after this long is killed and reported as timed out.
  int timeout_ms = 5000;
  // Bytes typed while the program runs (Ctrl-C is "\x03", Ctrl-S "\x13", Ctrl-Q
  // "\x11"), each this long after it starts.
  struct Keys {
    int ms = 0;
    std::string bytes;
  };
  std::vector<Keys> typed_later;
  // Output of an earlier program, still queued in the terminal when this one starts.
  std::string written_before;
  // A signal sent to the program this long after it starts; 0 sends none. A background
  // job gets it from its shell, or, with job_pid_file, from the harness itself, which
  // then sends it before it lets a stalled terminal read again, whatever the load: the
  // job's shell writes the job's pid there.
  int signal = 0;
  int signal_ms = 0;
  std::string job_pid_file;
  // With background_job: SIGKILL this long after the signal (0: none), and then the
  // shell, whose terminal description the job shared, writes that description's flags
  // as a line "flags:\tOCTAL" to this file.
  int kill_after_signal_ms = 0;
  std::string flags_file;
  // The size the pseudo-terminal reports, when it differs from the emulator's.
  int reported_columns = -1;
  int reported_rows = -1;
  // The terminal stops reading the program's output for this long after it starts, so
  // that a large write blocks.
  int stall_ms = 0;
  // Standard output (and input) left non-blocking, as a crashed program may leave a tty.
  bool nonblocking_output = false;
};

struct TerminalRunResult {
  bool exited = false;  // false: killed by a signal or timed out
  int status = -1;      // the exit status when exited
  int signal = 0;       // the signal that ended it, if one did
  bool timed_out = false;
  double seconds = 0;
  int exit_ms = -1;  // when the program was seen to end, from its start
  std::string sent;      // every byte the program sent to the terminal
  std::string leftover;  // what was left unread in the terminal's input afterwards
  // The terminal's line mode as the program left it.
  bool echo_after = false;
  bool canonical_after = false;
};

// Runs argv on a new pseudo-terminal of columns x rows, as its session's controlling
// terminal on standard input, output and error. Every byte the program writes is handed
// to shown as it is read, with the terminal's own end, to which replies may be written.
// A fork or pseudo-terminal that cannot be had fails the test, and nothing is run.
TerminalRunResult run_on_pseudo_terminal(const std::vector<std::string>& argv, const TerminalRunSettings& settings,
                                         int columns, int rows,
                                         const std::function<void(const char* bytes, size_t count, int terminal)>& shown);
