#pragma once

#include <cstdio>

#include "tools/report/report.h"
#include "tools/report/verdict.h"

// Follows every index entry and writes on out, one line each, every damage the readers
// find, then a summary line. Warnings (body lines wider than the band, empty bodies,
// what stopped builds left) and a file that cannot be read are reported.
Verdict check_library(const char* quote_path, const char* index_path, std::FILE* out, const Report& report);
