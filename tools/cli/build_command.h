#pragma once

#include <vector>

#include "tools/cli/command_line.h"
#include "tools/report/verdict.h"

// build: texts of quotations into a library, or the reasons it cannot be written.
extern const std::vector<CommandOption> kBuildOptions;
Verdict run_build(const CommandLine& line);
