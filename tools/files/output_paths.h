#pragma once

#include <string>
#include <vector>

// Why the outputs of a build cannot be written as asked, or empty when they can: an
// output that is one of the inputs (the same path, a hard link, a symbolic link to it),
// or two outputs that are one file under two names ("a.quo" and "./a.quo", "d/b" and
// "d//b", a folder reached through a symbolic link). "-" among the inputs is standard
// input, whatever file that is.
std::string output_conflict(const std::vector<std::string>& inputs, const std::string& quote_path,
                            const std::string& index_path);
