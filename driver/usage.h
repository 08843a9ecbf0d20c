#pragma once

#include "driver/program_output.h"
#include "screen/text_console.h"

// Clears the screen, writes the usage text to standard output and ends with status 0.
[[noreturn]] void show_usage(TextConsole& console, ProgramOutput& output);
