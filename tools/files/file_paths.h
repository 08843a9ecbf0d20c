#pragma once

#include <optional>
#include <string>

// The folder part of a path: "." for a bare name, "/" for a file at the root.
std::string folder_of(const std::string& path);

// The absolute path, free of symbolic links and of "." and "..", of the file that path
// names: the file a link leads to; for a file that does not exist yet, the path it would
// have in its resolved folder. Nothing when the folder cannot be resolved.
std::optional<std::string> real_path_of(const std::string& path);
