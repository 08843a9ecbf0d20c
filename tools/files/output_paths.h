#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/files/file_identity.h"

// Why the outputs of a build cannot be written as asked, or empty when they can: an
// output that is one of the inputs (the same path, a hard link, a symbolic link to it),
// or two outputs that are one file under two names ("a.quo" and "./a.quo", "d/b" and
// "d//b", a folder reached through a symbolic link). "-" among the inputs is standard
// input, whatever file that is. identities: the file each input stood for when it was
// gathered, nothing where it could not be looked at.
std::string output_conflict(const std::vector<std::string>& inputs,
                            const std::vector<std::optional<FileIdentity>>& identities, const std::string& quote_path,
                            const std::string& index_path);
