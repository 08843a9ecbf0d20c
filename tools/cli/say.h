#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/report/report.h"
#include "tools/report/verdict.h"

// The one printer of the toolkit's messages: the report that the commands and their
// rooms tell their lines to, each written on standard error after the program's name
// ("veltis21-lib: "), a line at a time.
Report standard_error_report();

// The message, then where the help is: the command's own where one was named. A usage
// error fails.
Verdict usage_error(const std::string& message, std::string_view command = {});

// one or many, by n.
inline const char* plural(size_t n, const char* one, const char* many) { return n == 1 ? one : many; }
