#pragma once

#include <string>

#include "tests/support/temp_dir.h"

// The usage screen's text, as written out in the golden files.
inline std::string golden_usage() { return TempDir::read_path(VELTIS_SOURCE_DIR "/tests/golden/screens/usage-pipe.txt"); }
