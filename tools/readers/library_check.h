#pragma once

#include <cstdio>

#include "tools/cli/verdict.h"

// Follows every index entry and reports on out, one line each, every damage the readers
// find and, as warnings, body lines wider than the band; then a summary line. A file
// that cannot be read is named on errors.
Verdict check_library(const char* quote_path, const char* index_path, std::FILE* out, std::FILE* errors);
