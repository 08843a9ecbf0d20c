#pragma once

#include <cstdio>

enum class CheckVerdict { sound, damaged, unreadable };

// Follows every index entry and reports on out, one line each, every damage the readers
// find and, as warnings, body lines wider than the band; then a summary line. A file
// that cannot be read is named on errors.
CheckVerdict check_library(const char* quote_path, const char* index_path, std::FILE* out, std::FILE* errors);
