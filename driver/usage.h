#pragma once

#include <string_view>

#include "driver/program_output.h"
#include "screen/text_console.h"

// The text shown when the two file names are missing.
std::string_view usage_text();

// Clears the screen, writes the usage text to standard output and ends with status 0.
[[noreturn]] void show_usage(TextConsole& console, ProgramOutput& output);
