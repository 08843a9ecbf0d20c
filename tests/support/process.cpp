/*
 * Runs a program to its end and collects its output, its errors and the way it ended. The child
 * comes from posix_spawn, or from fork when it must change user, and both ways set up the same
 * three standard descriptors. The parent gives up its copies of the child's pipe ends, reads both
 * pipes together until they end, and then waits for the child.
 */
#include "tests/support/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// Runs in the forked child and never returns. Failures leave through _exit, so the test's exit
// handlers and buffered output are not run a second time there.
[[noreturn]] void exec_child(const std::vector<std::string>& argv, const ProcessOptions& options, int in,
                             int out[2], int err[2]) {
  dup2(in >= 0 ? in : open("/dev/null", O_RDONLY), 0);
  switch (options.out) {
    case StandardOutput::captured:
      dup2(out[1], 1);
      break;
    case StandardOutput::closed:
      close(1);
      break;
    case StandardOutput::read_only:
      dup2(out[0], 1);
      break;
    case StandardOutput::closed_early:
      dup2(out[1], 1);
      break;
  }
  dup2(err[1], 2);
  if (out[0] >= 0) close(out[0]);
  close(err[0]);
  if (options.out != StandardOutput::captured && options.out != StandardOutput::closed_early) close(out[1]);
  // as_nobody wins over as_uid when both are given.
  const uid_t user = options.as_nobody ? kNobody : options.as_uid;
  // Groups go first: once setuid has given up root, the other two calls would be refused. Without
  // root the step is skipped and the child keeps the caller's user.
  if (user != 0 && getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) _exit(126);
  // A reader that has gone away must show as it would to any program started by a shell.
  signal(SIGPIPE, SIG_DFL);
  exec_or_exit(argv);
}

// Standard input from in (or /dev/null), standard output by options, standard error to
// the pipe, and SIGPIPE as a shell leaves it: by posix_spawn, which needs no fork of the
// test. Returns the child, or -1.
pid_t spawn_child(const std::vector<std::string>& argv, const ProcessOptions& options, int in, int out[2],
                  int err[2]) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) {
    posix_spawn_file_actions_adddup2(&actions, in, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  switch (options.out) {
    case StandardOutput::captured:
    case StandardOutput::closed_early:
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      break;
    case StandardOutput::closed:
      posix_spawn_file_actions_addclose(&actions, 1);
      break;
    case StandardOutput::read_only:
      posix_spawn_file_actions_adddup2(&actions, out[0], 1);
      break;
  }
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // File actions run in the order added, so these closes come after the duplications. The test for
  // > 2 passes over -1 and spares the standard descriptors.
  for (int fd : {in, out[0], out[1], err[0], err[1]})
    if (fd > 2) posix_spawn_file_actions_addclose(&actions, fd);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  // An ignored signal stays ignored across exec, so the default has to be asked for; the flag
  // below puts this set into effect.
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = -1;
  const int error = posix_spawn(&child, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    // posix_spawn returns its error instead of setting errno, which the caller's message reads.
    errno = error;
    return -1;
  }
  return child;
}

}  // namespace

void exec_or_exit(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // execv searches no PATH and returns only when it fails.
  execv(args[0], args.data());
  _exit(127);
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  // Closed before the child starts, so that no process holds a reading end when it first writes.
  if (options.out == StandardOutput::closed_early) {
    close(out[0]);
    out[0] = -1;
  }
  int in = -1;
  if (!options.input.empty()) {
    int fds[2];
    // Written before there is a reader, so the input must fit in the pipe's buffer or this would
    // block.
    if (pipe(fds) != 0 || write(fds[1], options.input.data(), options.input.size()) !=
                              static_cast<ssize_t>(options.input.size())) {
      ADD_FAILURE() << "cannot feed standard input: " << std::strerror(errno);
      return {};
    }
    // With the writing end gone, the child meets end of file after the input.
    close(fds[1]);
    in = fds[0];
  }
  // Only dropping root's rights needs a forked child of its own.
  pid_t child = options.as_nobody || options.as_uid != 0 ? fork() : spawn_child(argv, options, in, out, err);
  if (child < 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(errno);
    for (int fd : {in, out[0], out[1], err[0], err[1]})
      if (fd >= 0) close(fd);
    return {};
  }
  // Only fork yields 0 here; a spawned child is already running its program.
  if (child == 0) exec_child(argv, options, in, out, err);
  if (in >= 0) close(in);
  // While the parent held a writing end, the reads below would never see end of file.
  close(out[1]);
  close(err[1]);
  ProcessResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  // poll passes over negative descriptors, so with closed_early only the error pipe counts.
  int open_count = fds[0].fd < 0 ? 1 : 2;
  // Serving both pipes at once keeps a child from blocking on a full one while the other is
  // awaited.
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (pollfd& p : fds) {
      // At end of file POLLHUP can come without POLLIN, and read then returns 0.
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
      char chunk[4096];
      ssize_t n = read(p.fd, chunk, sizeof chunk);
      if (n <= 0) {
        close(p.fd);
        p.fd = -1;
        --open_count;
        continue;
      }
      (p.fd == out[0] ? result.out : result.err).append(chunk, static_cast<size_t>(n));
    }
  }
  int status = 0;
  // Waiting comes after the reading, since a child stuck on a full pipe could not end.
  waitpid(child, &status, 0);
  result.exited = WIFEXITED(status);
  // After a signal, status keeps its initial -1.
  if (result.exited) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}
