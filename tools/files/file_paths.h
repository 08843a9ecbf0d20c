#pragma once

#include <optional>
#include <string>

// The folder part of a path: "." for a bare name, "/" for a file at the root.
std::string folder_of(const std::string& path);

// The last part of a path: the name of the file in its folder.
std::string name_of(const std::string& path);

// The path of the file named name in folder, an absolute one ("/" at the root too).
std::string path_in(const std::string& folder, const std::string& name);

// The absolute path, free of symbolic links and of "." and "..", of the file that path
// names: the file a link leads to; for a file that does not exist yet, the path it would
// have in its resolved folder. Nothing when the folder cannot be resolved.
std::optional<std::string> real_path_of(const std::string& path);
