/*
 * Walks a path part by part, as the kernel would, and stops at the first symbolic link that the
 * sticky-folder rule rejects. Parts still to walk wait in a deque, while here holds the link-free
 * folder reached so far. A link's text goes to the front of the deque, so links met through it get
 * the same check.
 */
#include "tools/files/shared_folder_links.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "tools/files/file_paths.h"
#include "tools/report/quoted_name.h"

namespace {

// As many links as the kernel follows in one path before it gives ELOOP.
constexpr int kMostLinks = 40;

void push_parts(std::deque<std::string>& parts, std::string_view path) {
  std::deque<std::string> ahead;
  for (size_t at = 0; at < path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    if (end > at) ahead.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  // Put in front, in order: with b left to walk, a link to /x/y makes the parts x, y, b.
  parts.insert(parts.begin(), ahead.begin(), ahead.end());
}

bool trusted(const struct stat& link, const struct stat& folder) {
  // Both bits are needed: owners are compared in a folder of mode 1777, but not in one of 0777 or
  // 1755.
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

}  // namespace

std::optional<UntrustedLink> untrusted_link_on(const std::string& path) {
  // Walked as the kernel walks it, from a folder free of links: each link's text takes
  // its place among the parts still to walk.
  std::string here = "/";
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return std::nullopt;
    here = cwd;
  }
  std::deque<std::string> parts;
  push_parts(parts, path);
  for (int links = 0; !parts.empty();) {
    const std::string part = parts.front();
    parts.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      // Going up by name works only because here contains no links.
      here = folder_of(here);
      continue;
    }
    const std::string next = path_in(here, part);
    struct stat info {};
    if (lstat(next.c_str(), &info) != 0) return std::nullopt;
    if (!S_ISLNK(info.st_mode)) {
      here = next;
      continue;
    }
    struct stat folder {};
    if (stat(here.c_str(), &folder) != 0) return std::nullopt;
    if (!trusted(info, folder)) return UntrustedLink{next, here, info.st_uid};
    if (++links > kMostLinks) return std::nullopt;
    char target[PATH_MAX];
    const ssize_t length = readlink(next.c_str(), target, sizeof target);
    // readlink adds no ending null and cuts without an error, so a full buffer may hold only part
    // of the target.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return std::nullopt;
    const std::string_view text(target, static_cast<size_t>(length));
    // A relative target continues from here, still the folder that holds the link.
    if (text[0] == '/') here = "/";
    push_parts(parts, text);
  }
  return std::nullopt;
}

std::string untrusted_link_refusal(const std::string& path, const UntrustedLink& link) {
  return quoted_name(path) + ": not followed: " + quoted_name(link.link) + " is a symbolic link owned by " +
         user_name(link.owner) + " in the shared folder " + quoted_name(link.folder) +
         ", and a link in a sticky folder that others may write to is followed only when it is your own or the "
         "folder owner's";
}
