#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

// A file name as it may be shown on a terminal: as it is where it holds only printable
// UTF-8; otherwise quoted as a shell reads it back, each control character (C0, DEL,
// C1) and each byte that is not UTF-8 written in octal inside $'...', as coreutils'
// shell-escape quoting does: "a\033[2Jb" is shown as 'a'$'\033''[2Jb'.
std::string quoted_name(std::string_view name);

// An owner as a message names it: "user 'name' (uid N)", or "uid N" for a uid that has no
// account here.
std::string user_name(uid_t uid);
