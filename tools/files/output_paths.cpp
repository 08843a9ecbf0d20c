/*
 * Refuses outputs that coincide with an input or with each other, comparing device and inode where
 * a file exists and resolved paths where neither output does.
 */
#include "tools/files/output_paths.h"

#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tools/files/file_paths.h"
#include "tools/report/quoted_name.h"

namespace {

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat info {};
  const int status = path == "-" ? fstat(STDIN_FILENO, &info) : stat(path.c_str(), &info);
  if (status != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

// The path with its folder resolved: two names of a file that does not exist yet are
// one file when this is the same.
std::string resolved(const std::string& path) { return real_path_of(path).value_or(path); }

bool one_file(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> ia = identity_of(a), ib = identity_of(b);
  if (ia && ib) return *ia == *ib;
  // Just one of the two could be looked at, so they are taken as two files without comparing
  // paths.
  if (ia || ib) return false;
  return resolved(a) == resolved(b);
}

}  // namespace

std::string output_conflict(const std::vector<std::string>& inputs,
                            const std::vector<std::optional<FileIdentity>>& identities, const std::string& quote_path,
                            const std::string& index_path) {
  for (const std::string& output : {quote_path, index_path}) {
    const std::optional<FileIdentity> out = identity_of(output);
    // This skip also keeps an empty identity from matching an input whose own identity is empty,
    // since two empty optionals compare equal.
    if (!out) continue;
    for (size_t k = 0; k < inputs.size(); ++k) {
      // identities runs parallel to inputs and must be at least as long, since k indexes both.
      if (identities[k] != out) continue;
      const std::string what = inputs[k] == "-" ? "standard input" : "the input " + quoted_name(inputs[k]);
      return quoted_name(output) + " is the same file as " + what + "; nothing written";
    }
  }
  // Reached only when neither output matched an input, so a clash with an input is the one
  // reported.
  if (one_file(quote_path, index_path))
    return quoted_name(quote_path) + " and " + quoted_name(index_path) + " are one file; the quote file and the index file must be two";
  return {};
}
