#pragma once

#include <cstdio>
#include <string_view>

#include "tools/report/report.h"

// One line on to, after the program's name: "veltis21-lib: " and the formatted text.
[[gnu::format(printf, 2, 3)]] void say(std::FILE* to, const char* format, ...);

// Each line of text, after the program's name.
void say_lines(std::FILE* to, std::string_view text);

// The report that the commands' rooms are given: each line said on standard error.
Report standard_error_report();
