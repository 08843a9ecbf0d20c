/* Times whole runs of programs whose standard output is a pseudo-terminal that never
 * answers (its far end only reads), or a file, the same way in both cases: posix_spawn,
 * wait. Two commands are compared in rounds, each round A B B A, each turn the median
 * of RUNS runs; the ratio of a round is A's two medians over B's, so that both saw the
 * same machine. Prints, in microseconds, A's and B's medians over the rounds, then the
 * median of the rounds' ratios:
 *   pty_timer pair pty|file ROUNDS RUNS A [ARGS...] -- B [ARGS...]
 * Or runs a program once on an 80x25 pseudo-terminal with no output processing and
 * saves the bytes it wrote there:
 *   pty_timer capture FILE PROGRAM [ARGS...]
 * The pseudo-terminal is PTY_TIMER_COLUMNS wide where that is set (a narrow pane).
 */
#define _GNU_SOURCE
#include <pthread.h>
#include <pty.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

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

static double median(double *values, int n) {
  qsort(values, (size_t)n, sizeof *values, by_value);
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

/* One run with fd as standard input, output and error; its wall time. */
static double run_once(char **argv, int fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int target = 0; target < 3; ++target) posix_spawn_file_actions_adddup2(&actions, fd, target);
  const double start = now_us();
  pid_t child;
  if (posix_spawn(&child, argv[0], &actions, NULL, argv, environ) != 0) {
    perror(argv[0]);
    exit(1);
  }
  int status;
  waitpid(child, &status, 0);
  const double took = now_us() - start;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s failed with status %d\n", argv[0], status);
    exit(1);
  }
  return took;
}

static double median_of_runs(char **argv, int fd, int runs) {
  double *micros = calloc((size_t)runs, sizeof *micros);
  for (int i = 0; i < runs; ++i) micros[i] = run_once(argv, fd);
  const double m = median(micros, runs);
  free(micros);
  return m;
}

int main(int argc, char **argv) {
  const int capture = argc >= 4 && strcmp(argv[1], "capture") == 0;
  if (!capture && (argc < 8 || strcmp(argv[1], "pair") != 0)) {
    fprintf(stderr, "usage: pty_timer pair pty|file ROUNDS RUNS A [ARGS...] -- B [ARGS...]\n"
                    "       pty_timer capture FILE PROGRAM [ARGS...]\n");
    return 2;
  }
  const int on_pty = capture || strcmp(argv[2], "pty") == 0;
  int fd = -1, master = -1;
  if (on_pty) {
    struct winsize size = {.ws_row = 25, .ws_col = 80};
    const char *columns = getenv("PTY_TIMER_COLUMNS");
    if (columns != NULL && atoi(columns) > 0) size.ws_col = (unsigned short)atoi(columns);
    if (openpty(&master, &fd, NULL, NULL, &size) != 0) {
      perror("openpty");
      return 1;
    }
  } else {
    char name[] = "/tmp/pty_timer-XXXXXX";
    if ((fd = mkstemp(name)) < 0) {
      perror("mkstemp");
      return 1;
    }
    unlink(name);
  }
  pthread_t reader;
  if (capture) {
    if ((captured = fopen(argv[2], "wb")) == NULL) {
      perror(argv[2]);
      return 1;
    }
    struct termios raw;
    tcgetattr(fd, &raw);
    raw.c_oflag &= ~(tcflag_t)OPOST;
    tcsetattr(fd, TCSANOW, &raw);
    pthread_create(&reader, NULL, drain, &master);
    run_once(argv + 3, fd);
    usleep(200000); /* the far end reads until the program's bytes are all in */
    fclose(captured);
    return 0;
  }
  if (on_pty) pthread_create(&reader, NULL, drain, &master);
  const int rounds = atoi(argv[3]), runs = atoi(argv[4]);
  char **a = argv + 5, **b = NULL;
  for (char **p = a; *p != NULL; ++p)
    if (strcmp(*p, "--") == 0) {
      *p = NULL;
      b = p + 1;
    }
  if (b == NULL || *b == NULL || rounds < 1 || runs < 1) {
    fprintf(stderr, "pty_timer: two commands, separated by --, and positive ROUNDS and RUNS\n");
    return 2;
  }
  double *ratios = calloc((size_t)rounds, sizeof *ratios);
  double *as = calloc((size_t)rounds * 2, sizeof *as), *bs = calloc((size_t)rounds * 2, sizeof *bs);
  for (int r = 0; r < rounds; ++r) {
    as[2 * r] = median_of_runs(a, fd, runs);
    bs[2 * r] = median_of_runs(b, fd, runs);
    bs[2 * r + 1] = median_of_runs(b, fd, runs);
    as[2 * r + 1] = median_of_runs(a, fd, runs);
    ratios[r] = (as[2 * r] + as[2 * r + 1]) / (bs[2 * r] + bs[2 * r + 1]);
  }
  printf("%.0f %.0f %.4f\n", median(as, 2 * rounds), median(bs, 2 * rounds), median(ratios, rounds));
  return 0;
}
