/* Times whole runs of a program whose standard output is a pseudo-terminal that never
 * answers (its far end only reads), or a file, the same way in both cases: fork, exec,
 * wait. Prints the median and the mean of the wall time per run in microseconds.
 *   pty_timer pty|file RUNS PROGRAM [ARGS...]
 * Or runs the program once on an 80x25 pseudo-terminal with no output processing and
 * saves the bytes it wrote there:
 *   pty_timer capture FILE PROGRAM [ARGS...]
 */
#define _GNU_SOURCE
#include <pthread.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static FILE *captured = NULL;

static void *drain(void *arg) {
  int fd = *(int *)arg;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    if (captured != NULL) fwrite(buffer, 1, (size_t)n, captured);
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
  const int capture = strcmp(argv[1], "capture") == 0;
  const int on_pty = capture || strcmp(argv[1], "pty") == 0;
  const int runs = capture ? 1 : atoi(argv[2]);
  if (capture && (captured = fopen(argv[2], "wb")) == NULL) {
    perror(argv[2]);
    return 1;
  }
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
    if (capture) {
      struct termios raw;
      tcgetattr(slave, &raw);
      raw.c_oflag &= ~(tcflag_t)OPOST;
      tcsetattr(slave, TCSANOW, &raw);
    }
  }
  pthread_t reader;
  if (on_pty) pthread_create(&reader, NULL, drain, &master);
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
  if (capture) {
    /* The far end reads until the program's bytes are all in. */
    usleep(200000);
    fclose(captured);
    return 0;
  }
  double sum = 0;
  for (int i = 0; i < runs; ++i) sum += micros[i];
  qsort(micros, (size_t)runs, sizeof *micros, by_value);
  printf("%.0f %.0f\n", micros[runs / 2], sum / runs);
  return 0;
}
