#pragma once

#include "driver/invocation.h"
#include "driver/program_output.h"

// Where a library is damaged, what its two files look like, on standard error, when that
// says what the user may have meant: the two names swapped, a strfile index (fortune's
// .dat) for the index, or a text of quotations for the quote file, with the command that
// makes a library of it. Nothing where the files look like neither.
void hint_at_what_the_files_are(const RunOptions& options, const LibraryFiles& files, ProgramOutput& output);

// Where a build's journal lies beside the index, the build that was replacing the pair
// was stopped, and recover mends it: said on standard error.
void hint_at_a_stopped_build(const RunOptions& options, ProgramOutput& output);
