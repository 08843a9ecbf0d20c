#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

// A symbolic link that the kernel's protected_symlinks rule would not follow: one in a
// sticky folder that others may write to, which belongs neither to the user running the
// command nor to the folder's owner. Another user may have planted it there to turn a
// write meant for the shared folder onto a file of this user's.
struct UntrustedLink {
  std::string link;    // the link, as it is reached from the path given
  std::string folder;  // the shared folder it lies in
  uid_t owner = 0;
};

// The first such link on the way to the file that path names, in any of its parts and
// in the links they lead through; nothing when every link on the way is trusted, or
// where the way ends at a part that does not exist.
std::optional<UntrustedLink> untrusted_link_on(const std::string& path);

// Why the output path cannot be used, naming the link, its owner and the rule.
std::string untrusted_link_refusal(const std::string& path, const UntrustedLink& link);
