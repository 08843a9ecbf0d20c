#include "tools/library_writer.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/library_format.h"
#include "library/quote_header.h"

namespace {

void append_scrambled(std::string& out, std::string_view plain) {
  const size_t at = out.size();
  out.resize(at + plain.size());
  char* to = out.data() + at;
  for (char c : plain) *to++ = static_cast<char>(scramble(static_cast<uint8_t>(c)));
}

void append_offset(std::string& index, int32_t offset) {
  const uint32_t v = static_cast<uint32_t>(offset);
  for (int shift = 0; shift < 32; shift += 8) index += static_cast<char>((v >> shift) & 0xFF);
}

// A temporary file beside path, holding bytes, flushed to the disk.
bool write_temporary(const std::string& path, const std::string& bytes, std::string& temporary,
                     std::string& error) {
  temporary = path + ".tmp-XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot create a file beside " + path + ": " + std::strerror(errno);
    temporary.clear();
    return false;
  }
  // mkstemp makes the file private; a library is as readable as any new file.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  while (left > 0 && ok) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) p += n, left -= static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  if (!ok) error = "cannot write " + temporary + ": " + std::strerror(errno);
  if (close(fd) != 0 && ok) {
    error = "cannot write " + temporary + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

sigset_t interrupting_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
  return set;
}

// A rename over a directory would fail after the other file was already replaced.
bool target_is_directory(const std::string& path, std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  error = path + " is a directory";
  return true;
}

}  // namespace

LibraryImage make_library_image(const std::vector<StoredQuotation>& quotations) {
  LibraryImage image;
  size_t total = 0;
  for (const StoredQuotation& q : quotations) total += kHeaderBytes + q.body.size();
  image.quote_file.reserve(total);
  image.index_file.reserve(quotations.size() * kIndexEntryBytes);
  for (const StoredQuotation& q : quotations) {
    append_offset(image.index_file, static_cast<int32_t>(image.quote_file.size()));
    append_scrambled(image.quote_file, format_header_text(q.number, static_cast<int>(q.body.size())).value_or(""));
    append_scrambled(image.quote_file, "\n");
    append_scrambled(image.quote_file, q.body);
  }
  return image;
}

bool write_library(const LibraryImage& image, const std::string& quote_path, const std::string& index_path,
                   std::string& error) {
  if (quote_path == index_path) {
    error = "the quote file and the index file must be two files";
    return false;
  }
  if (target_is_directory(quote_path, error) || target_is_directory(index_path, error)) return false;
  const sigset_t blocked = interrupting_signals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  std::string quote_temporary, index_temporary;
  bool ok = write_temporary(quote_path, image.quote_file, quote_temporary, error) &&
            write_temporary(index_path, image.index_file, index_temporary, error);
  if (ok && rename(quote_temporary.c_str(), quote_path.c_str()) != 0) {
    error = "cannot replace " + quote_path + ": " + std::strerror(errno);
    ok = false;
  }
  if (ok && rename(index_temporary.c_str(), index_path.c_str()) != 0) {
    error = "cannot replace " + index_path + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    if (!quote_temporary.empty()) unlink(quote_temporary.c_str());
    if (!index_temporary.empty()) unlink(index_temporary.c_str());
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}
