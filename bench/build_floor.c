/* The least a build does with its texts, to weigh the toolkit's build against: each text
 * is read 64 KiB at a time, its bytes scrambled (each plus one) and written 256 KiB at a
 * time into an unnamed file in the output's folder, which takes its room at once, is
 * synced, linked under a temporary name, exchanged with the output and unlinked there,
 * the folder synced after each step. With --aside the bytes first wait in a second
 * unnamed file in that folder, 32 KiB at a time, and are read back 64 KiB at a time, as
 * a build that fits headers keeps its bodies. Exits 1 when a step fails.
 *   build_floor [--aside] OUT TEXT...
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char piece[1 << 16], out_buffer[1 << 18];
static size_t out_used;

static void fail(const char *what) {
  perror(what);
  exit(1);
}

static void write_all(int fd, const char *bytes, size_t n) {
  while (n > 0) {
    const ssize_t k = write(fd, bytes, n);
    if (k <= 0) fail("write");
    bytes += k, n -= (size_t)k;
  }
}

static void put(int fd, const char *bytes, size_t n) {
  if (out_used + n > sizeof out_buffer) {
    write_all(fd, out_buffer, out_used);
    out_used = 0;
  }
  memcpy(out_buffer + out_used, bytes, n);
  out_used += n;
}

int main(int argc, char **argv) {
  const int aside = argc > 1 && strcmp(argv[1], "--aside") == 0;
  if (argc < 3 + aside) {
    fputs("usage: build_floor [--aside] OUT TEXT...\n", stderr);
    return 1;
  }
  const char *out = argv[1 + aside];
  char folder_path[4096], name[4096];
  snprintf(folder_path, sizeof folder_path, "%s", out);
  snprintf(name, sizeof name, "%s", out);
  const int folder = open(dirname(folder_path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) fail("folder");
  const int fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  const int spool = aside ? openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1;
  if (fd < 0 || (aside && spool < 0)) fail("unnamed file");
  off_t total = 0;
  for (int i = 2 + aside; i < argc; ++i) {
    struct stat info;
    if (stat(argv[i], &info) == 0) total += info.st_size;
  }
  fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, total);
  for (int i = 2 + aside; i < argc; ++i) {
    const int in = open(argv[i], O_RDONLY | O_CLOEXEC);
    if (in < 0) fail(argv[i]);
    for (ssize_t n; (n = read(in, piece, sizeof piece)) != 0;) {
      if (n < 0) fail("read");
      for (ssize_t k = 0; k < n; ++k) piece[k] = (char)(piece[k] + 1);
      for (ssize_t at = 0; aside && at < n; at += 32768)
        write_all(spool, piece + at, (size_t)(n - at < 32768 ? n - at : 32768));
      if (!aside) put(fd, piece, (size_t)n);
    }
    close(in);
  }
  for (off_t at = 0; aside;) {
    const ssize_t n = pread(spool, piece, sizeof piece, at);
    if (n < 0) fail("pread");
    if (n == 0) break;
    put(fd, piece, (size_t)n);
    at += n;
  }
  write_all(fd, out_buffer, out_used);
  if (aside) close(spool);
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  unlinkat(folder, ".floor-new", 0);
  if (ftruncate(fd, lseek(fd, 0, SEEK_CUR)) != 0 || fsync(fd) != 0) fail("sync");
  if (linkat(AT_FDCWD, link, folder, ".floor-new", AT_SYMLINK_FOLLOW) != 0 || fsync(folder) != 0) fail("link");
  if (renameat2(folder, ".floor-new", folder, basename(name), RENAME_EXCHANGE) != 0) fail("exchange");
  if (unlinkat(folder, ".floor-new", 0) != 0 || fsync(folder) != 0) fail("unlink");
  return 0;
}
