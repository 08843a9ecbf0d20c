#pragma once

#include <cstdio>

#include "tools/report/report.h"
#include "tools/report/verdict.h"

// Writes the quotations to out in the text form, UTF-8, in index order, each followed
// by a line that holds only "%". Damaged entries are reported and left out.
Verdict dump_library(const char* quote_path, const char* index_path, std::FILE* out, const Report& report);
