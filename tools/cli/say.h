#pragma once

#include <cstdio>

// One line on to, after the program's name: "veltis21-lib: " and the formatted text.
[[gnu::format(printf, 2, 3)]] void say(std::FILE* to, const char* format, ...);
