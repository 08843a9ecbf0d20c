/* The memory a program itself uses, not its launcher's: the program is traced from its
 * exec to its exit, and at the exit stop its own peak resident set (VmHWM in
 * /proc/PID/status, in kB) and the minor page faults since the exec (from
 * /proc/PID/stat) are read. GNU time reports the maximum resident set of the forked
 * child including what it had before exec, which a program that only exits already
 * shows as some 400 kB. Standard output goes to /dev/null.
 *   peak_memory PROGRAM [ARGS...]     prints "KB FAULTS"
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

static long field_of_status(pid_t pid, const char *name) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE *f = fopen(path, "r");
  if (f == NULL) return -1;
  long value = -1;
  const size_t length = strlen(name);
  while (fgets(line, sizeof line, f) != NULL)
    if (strncmp(line, name, length) == 0) value = strtol(line + length, NULL, 10);
  fclose(f);
  return value;
}

/* Field 10 of /proc/PID/stat, after the command name in parentheses. */
static long minor_faults(pid_t pid) {
  char path[64], text[1024];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE *f = fopen(path, "r");
  if (f == NULL) return -1;
  const size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  text[n] = '\0';
  const char *at = strrchr(text, ')');
  if (at == NULL) return -1;
  long value = -1;
  /* state ppid pgrp session tty_nr tpgid flags minflt */
  if (sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %ld", &value) != 1) return -1;
  return value;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: peak_memory PROGRAM [ARGS...]\n");
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    perror("fork");
    return 2;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(127);
    ptrace(PTRACE_TRACEME, 0, NULL, NULL);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return 2;  /* the exec's stop */
  const long faults_at_exec = minor_faults(child);
  ptrace(PTRACE_SETOPTIONS, child, NULL, (void *)(long)PTRACE_O_TRACEEXIT);
  ptrace(PTRACE_CONT, child, NULL, NULL);
  long kb = -1, faults = -1;
  for (;;) {
    if (waitpid(child, &status, 0) != child) return 2;
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      kb = field_of_status(child, "VmHWM:");
      faults = minor_faults(child) - faults_at_exec;
    }
    ptrace(PTRACE_CONT, child, NULL, NULL);
  }
  if (kb < 0) return 2;
  printf("%ld %ld\n", kb, faults);
  return 0;
}
