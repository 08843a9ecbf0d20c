/*
 * Splits, joins and resolves paths; real_path_of uses the other three when the file itself does
 * not exist.
 */
#include "tools/files/file_paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string path_in(const std::string& folder, const std::string& name) {
  // At the root the folder adds nothing: "/" and "a" give "/a", not "//a".
  return (folder == "/" ? "" : folder) + "/" + name;
}

std::optional<std::string> real_path_of(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) != nullptr) return std::string(buffer);
  // A link that leads nowhere also ends in ENOENT, and so gives the link's own path.
  if (errno != ENOENT) return std::nullopt;
  if (realpath(folder_of(path).c_str(), buffer) == nullptr) return std::nullopt;
  return path_in(buffer, name_of(path));
}
