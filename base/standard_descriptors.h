#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
// process opens later takes one of their numbers and receives what is meant for
// standard output or standard error, or is read as standard input. Where /dev/null
// cannot be opened, a descriptor that takes no reads or writes stands in.
void fill_closed_standard_descriptors();
