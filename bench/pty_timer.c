/* Times whole runs of a program whose standard output is a pseudo-terminal that never
 * answers (its far end only reads), or a file, the same way in both cases: fork, exec,
 * wait. Prints the median and the mean of the wall time per run in microseconds.
 *   pty_timer pty|file RUNS PROGRAM [ARGS...]
 */
#define _GNU_SOURCE
#include <pthread.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static void *drain(void *arg) {
  int fd = *(int *)arg;
  char buffer[65536];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
  return NULL;
}

static int by_value(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: pty_timer pty|file RUNS PROGRAM [ARGS...]\n");
    return 2;
  }
  const int on_pty = strcmp(argv[1], "pty") == 0;
  const int runs = atoi(argv[2]);
  int master = -1, slave = -1, file = -1;
  if (!on_pty) {
    char name[] = "/tmp/pty_timer-XXXXXX";
    file = mkstemp(name);
    if (file < 0) {
      perror("mkstemp");
      return 1;
    }
    unlink(name);
  }
  if (on_pty) {
    struct winsize size = {.ws_row = 25, .ws_col = 80};
    if (openpty(&master, &slave, NULL, NULL, &size) != 0) {
      perror("openpty");
      return 1;
    }
    pthread_t reader;
    pthread_create(&reader, NULL, drain, &master);
  }
  double *micros = calloc((size_t)runs, sizeof *micros);
  for (int i = 0; i < runs; ++i) {
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = fork();
    if (child < 0) {
      perror("fork");
      return 1;
    }
    if (child == 0) {
      int out;
      if (on_pty) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        out = slave;
      } else {
        out = file;
      }
      dup2(out, 0);
      dup2(out, 1);
      dup2(out, 2);
      execv(argv[3], argv + 3);
      _exit(127);
    }
    int status;
    waitpid(child, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "run %d failed with status %d\n", i, status);
      return 1;
    }
    micros[i] = (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3;
  }
  double sum = 0;
  for (int i = 0; i < runs; ++i) sum += micros[i];
  qsort(micros, (size_t)runs, sizeof *micros, by_value);
  printf("%.0f %.0f\n", micros[runs / 2], sum / runs);
  return 0;
}
