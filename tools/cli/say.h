#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/report/report.h"
#include "tools/report/verdict.h"

// One line on to, after the program's name: "veltis21-lib: " and the formatted text.
[[gnu::format(printf, 2, 3)]] void say(std::FILE* to, const char* format, ...);

// Each line of text, after the program's name.
void say_lines(std::FILE* to, std::string_view text);

// The report that the commands' rooms are given: each line said on standard error.
Report standard_error_report();

// The message, then where the help is: the command's own where one was named. A usage
// error fails.
Verdict usage_error(const std::string& message, std::string_view command = {});

// one or many, by n.
inline const char* plural(size_t n, const char* one, const char* many) { return n == 1 ? one : many; }
